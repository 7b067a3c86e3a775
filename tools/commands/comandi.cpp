/*
 * Command-line glue shared by the tool's commands: subcommands and options taken from the command
 * table, the choice of which scenario (route name and train number) a folder's files belong to, -W
 * choices turned into a warning selection, source reading, the refusal of an output that reaches
 * an input, and a fatal message turned into a finding. Mistakes of use are thrown as errore_uso,
 * other failures through errore_da.
 */
#include "commands/comandi.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "formats/cartella_scenario.h"
#include "model/testo_tradotto.h"
#include "passes/messaggi_fatali.h"
#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "text/testo_utf8.h"

namespace scen::tool {

CLI::App* add_command(CLI::App& app, const command_entry& entry) {
  return app.add_subcommand(std::string(entry.name), tr_tabella(entry.summary));
}

// Looks for an exact match of the whole names string. A name missing from the table is a
// programming error, so it is a logic_error rather than a user error.
const option_entry& option_of(const command_entry& entry, std::string_view names) {
  for (const option_entry& o : entry.options) {
    if (o.names == names) return o;
  }
  throw std::logic_error("the command table gives " + std::string(entry.name) + " no option " + std::string(names));
}

// The defaults are the embedded scenario's names. The option pointers are kept so that
// identita_della_cartella can tell whether the user gave a name or it is still the default.
void aggiungi_identita(CLI::App& sub, const command_entry& entry, opzioni_identita& o) {
  const identita id = identita_incorporata();
  o.nome_linea = id.nome_linea;
  o.nome_treno = id.nome_treno;
  o.opzione_linea = bind_option(sub, entry, "--route-name", o.nome_linea);
  o.opzione_treno = bind_option(sub, entry, "--train-number", o.nome_treno);
}

identita identita_valida(const opzioni_identita& o) {
  identita id{o.nome_linea, o.nome_treno};
  if (auto problema = problema_identita(id, "--route-name", "--train-number")) throw errore_uso(*problema);
  return id;
}

// With both names given, the folder is not searched. Otherwise the folder's scenarios are filtered
// by whichever name was given: one match supplies both names, several are an error listing them as
// "route / train, ...", and none falls back to the options' values.
identita identita_della_cartella(const std::filesystem::path& dir, const opzioni_identita& o) {
  const bool data_linea = o.opzione_linea != nullptr && o.opzione_linea->count() > 0;
  const bool data_treno = o.opzione_treno != nullptr && o.opzione_treno->count() > 0;
  if (data_linea && data_treno) return identita_valida(o);
  const std::vector<identita> trovate =
      identita_in_cartella(dir, data_linea ? std::optional(o.nome_linea) : std::nullopt,
                           data_treno ? std::optional(o.nome_treno) : std::nullopt);
  if (trovate.size() == 1) {
    opzioni_identita scelta = o;
    scelta.nome_linea = trovate[0].nome_linea;
    scelta.nome_treno = trovate[0].nome_treno;
    return identita_valida(scelta);
  }
  if (trovate.size() > 1) {
    std::string elenco;
    for (const identita& id : trovate)
      elenco +=
          (elenco.empty() ? "" : ", ") + leggibile_da_1252(id.nome_linea) + " / " + leggibile_da_1252(id.nome_treno);
    throw errore_da(
        mark_tr("{} holds the files of several scenarios ({}); name one with --route-name and --train-number"),
        utf8_of(dir), elenco);
  }
  return identita_valida(o);
}

// scelte collects each raw -W text, read later by selezione_di; --werror is a flag of its own.
void aggiungi_avvisi(CLI::App& sub, const command_entry& entry, opzioni_avvisi& o) {
  // One value per -W, attached or not: -Wno-NAME, -W no-NAME.
  bind_option(sub, entry, "-W", o.scelte)->allow_extra_args(false);
  bind_option(sub, entry, "--werror", o.werror);
}

// The prefixes are tried from longest to shortest, because "no-error=foo" also starts with "no-".
// -Wno-error=foo shows foo, -Werror=foo makes it an error, -Wno-foo silences it, and -Wfoo shows
// it.
selezione_avvisi selezione_di(const opzioni_avvisi& o) {
  selezione_avvisi s;
  for (const std::string& scelta : o.scelte) {
    std::string_view nome = scelta;
    trattamento_avviso come = trattamento_avviso::mostrato;
    if (nome.starts_with("no-error=")) {
      nome.remove_prefix(9);
    } else if (nome.starts_with("error=")) {
      nome.remove_prefix(6);
      come = trattamento_avviso::errore;
    } else if (nome.starts_with("no-")) {
      nome.remove_prefix(3);
      come = trattamento_avviso::taciuto;
    }
    // An unknown name fails, naming the nearest warning and the explain command.
    const voce_avviso* v = cerca_avviso(nome);
    if (v == nullptr) {
      throw errore_da(mark_tr("-W{}: no warning is named \"{}\"; the nearest is \"{}\" (\"{} explain NAME\" "
                              "tells what a warning is)"),
                      testo_leggibile(scelta), testo_leggibile(nome), avviso_piu_vicino(nome), program().name);
    }
    s.scegli(v->tipo, come);
  }
  return s;
}

std::string leggi_sorgente(const std::filesystem::path& file) {
  std::optional<std::string> byte = leggi_file(file);
  if (!byte) throw errore_da(mark_tr("{}: no such file"), utf8_of(file));
  return std::move(*byte);
}

// The scenario's three binary files in dir, named from its identity.
std::vector<std::filesystem::path> file_binari(const std::filesystem::path& dir, const identita& id) {
  return {dir / path_from_utf8(nome_file_linea(id)), dir / path_from_utf8(nome_file_sommario(id)),
          dir / path_from_utf8(nome_file_percorso(id))};
}

namespace {

// The file an output's name reaches: itself when it exists, else its path
// with the folders that exist resolved and the rest taken as written, as
// the folders the write makes will take it.
std::filesystem::path file_raggiunto(const std::filesystem::path& uscita) {
  // If the existence check itself fails, weakly_canonical is tried. If that fails too, the path is
  // used as written.
  std::error_code ec;
  if (std::filesystem::exists(uscita, ec)) return uscita;
  const std::filesystem::path p = std::filesystem::weakly_canonical(uscita, ec);
  return ec ? uscita : p;
}

}  // namespace

// The resolved output is compared with same_file, so another spelling that reaches an input
// through existing folders is still refused. The message is formatted twice: translated for the
// reader, and untranslated from the marked phrase as errore_uso's second text. perche is also a
// marked phrase, translated here.
void rifiuta_uscita_su_ingressi(const std::filesystem::path& uscita, const std::vector<std::filesystem::path>& ingressi,
                                const char* perche) {
  const std::filesystem::path raggiunto = file_raggiunto(uscita);
  for (const std::filesystem::path& ingresso : ingressi) {
    if (same_file(raggiunto, ingresso)) {
      constexpr const char* frase = mark_tr("{} is the same file as the input {}; {}");
      throw errore_uso(fmt::format(fmt::runtime(tr(frase)), utf8_of(uscita), utf8_of(ingresso), tr(perche)),
                       fmt::format(fmt::runtime(frase), utf8_of(uscita), utf8_of(ingresso), perche));
    }
  }
}

// The code is the whole text read as a number: "42" gives 42, while "42x" or "" gives 0. A text
// from the passes' fatal table becomes rilievo_fatale with that code; any other text becomes a
// note.
rilievo rilievo_del_fatale(const std::string& fatale, const esito_analisi& a) {
  std::int32_t codice = 0;
  const auto [fine, ec] = std::from_chars(fatale.data(), fatale.data() + fatale.size(), codice);
  if (ec != std::errc{} || fine != fatale.data() + fatale.size()) codice = 0;
  const auto fatali = tabella_fatali();
  const bool dei_passi = std::any_of(fatali.begin(), fatali.end(), [&](const auto& f) { return f.testo == fatale; });
  if (dei_passi) return rilievo_fatale(codice, messaggio_fatale(fatale), a);
  // An error of the compile that left no track: its own finding tells where.
  rilievo r;
  r.livello = gravita::nota;
  r.messaggio = cp1252::trf("fatal error {}: {}; no file is written", fatale, messaggio_fatale(fatale));
  return r;
}

}  // namespace scen::tool
