/*
 * Reads and decodes the scenario file sets kept in one folder, each set being three files named
 * from an identity of route and train. identita_in_cartella lists the identities whose summary
 * file ("<route>_<train>.sim") is present. leggi_file_scenario reads a set's three files as
 * optional byte strings. decodifica_scenario decodes them, where the summary and track are
 * required and the plan view is optional. lunghezza_percorso takes the route length from the
 * decoded result.
 */
#include "formats/cartella_scenario.h"

#include <algorithm>
#include <system_error>
#include <tuple>
#include <utility>

#include "formats/decodifica.h"
#include "platform/folder.h"
#include "platform/language.h"
#include "platform/path_text.h"
#include "platform/platform_error.h"

namespace scen {
namespace {

namespace fs = std::filesystem;

// Decodes one file of the set, or says why it cannot.
template <typename F>
auto decodifica_o_perche(const std::optional<std::string>& byte, const fs::path& file, F&& decoder,
                         std::string& perche) {
  // Missing and undecodable files are told apart in perche, "no such file" against the decoder's
  // reason, though both return an empty value.
  auto d = decode_file(byte, std::forward<F>(decoder));
  if (d.missing) {
    perche = utf8_of(file) + ": " + tr("no such file");
  } else if (!d.value) {
    perche = utf8_of(file) + ": " + d.reason;
  }
  return std::move(d.value);
}

// "<route>_<train>.sim" split at its last "_"; nothing for any other name.
std::optional<identita> identita_del_sommario(const std::string& nome) {
  constexpr std::string_view estensione = ".sim";
  if (nome.size() <= estensione.size() || !nome.ends_with(estensione)) return std::nullopt;
  const std::string stem = nome.substr(0, nome.size() - estensione.size());
  const auto sep = stem.rfind('_');
  // The split is at the last "_", so the route may hold underscores: "a_b_c.sim" gives route "a_b"
  // and train "c". "_c.sim" and "a_.sim" give nothing, since one side would be empty.
  if (sep == std::string::npos || sep == 0 || sep + 1 == stem.size()) return std::nullopt;
  return identita{stem.substr(0, sep), stem.substr(sep + 1)};
}

}  // namespace

std::optional<std::string> leggi_file(const fs::path& file) {
  std::error_code ec;
  const auto stato = fs::status(file, ec);
  // Not-found is tested before ec, so a missing file comes back empty rather than throwing. Any
  // other status failure, or an entry that is not a regular file, throws.
  if (stato.type() == fs::file_type::not_found) return std::nullopt;
  if (ec) throw platform_error(file, ec.message());
  if (stato.type() != fs::file_type::regular) throw platform_error(file, tr("not a regular file"));
  const folder dir(file.parent_path());
  return dir.read(utf8_of(file.filename()), limite_file);
}

file_scenario leggi_file_scenario(const fs::path& dir, const identita& id) {
  std::error_code ec;
  // A failing check counts as not a folder. Each of the three files that is missing becomes an
  // empty optional, not an error.
  if (!fs::is_directory(dir, ec)) throw platform_error(dir, tr("not a folder"));
  return {leggi_file(dir / path_from_utf8(nome_file_linea(id))),
          leggi_file(dir / path_from_utf8(nome_file_sommario(id))),
          leggi_file(dir / path_from_utf8(nome_file_percorso(id)))};
}

std::vector<identita> identita_in_cartella(const fs::path& dir, const std::optional<std::string>& linea,
                                           const std::optional<std::string>& treno) {
  std::vector<identita> trovate;
  std::error_code ec;
  // An error opening or advancing the iteration ends the loop quietly, keeping the identities
  // found so far.
  for (fs::directory_iterator it(dir, ec), fine; !ec && it != fine; it.increment(ec)) {
    std::optional<identita> id = identita_del_sommario(utf8_of(it->path().filename()));
    if (!id || (linea && id->nome_linea != *linea) || (treno && id->nome_treno != *treno)) continue;
    trovate.push_back(std::move(*id));
  }
  std::sort(trovate.begin(), trovate.end(), [](const identita& a, const identita& b) {
    return std::tie(a.nome_linea, a.nome_treno) < std::tie(b.nome_linea, b.nome_treno);
  });
  return trovate;
}

std::optional<scenario_decodificato> decodifica_scenario(file_scenario f, const fs::path& dir, const identita& id,
                                                         std::string& perche) {
  scenario_decodificato d;
  d.id = id;
  const auto voci =
      decodifica_o_perche(f.sommario, dir / path_from_utf8(nome_file_sommario(id)), decodifica_sommario, perche);
  if (!voci) return std::nullopt;
  auto celle =
      decodifica_o_perche(f.percorso, dir / path_from_utf8(nome_file_percorso(id)), decodifica_percorso, perche);
  if (!celle) return std::nullopt;
  // The encoded files go before the plan view, the largest, is decoded.
  f.sommario.reset();
  f.percorso.reset();
  d.voci = *voci;
  d.celle = std::move(*celle);
  std::string senza;
  d.planimetria = decodifica_o_perche(f.linea, dir / path_from_utf8(nome_file_linea(id)), decodifica_linea, senza);
  // A plan view that fails to decode does not fail the scenario: its reason goes to senza_piano
  // and perche is left as it was.
  if (!d.planimetria) d.senza_piano = senza;
  return d;
}

double lunghezza_percorso(const scenario_decodificato& d) {
  const double fine_celle = metri_inizio_cella(static_cast<std::int64_t>(d.celle.size()) - 1);
  const double dichiarata = d.voci[voce::dati_generali].fine;
  // The declared length is used only when it is positive and not past the start of the last cell;
  // otherwise that start is the length.
  return dichiarata > 0 && dichiarata <= fine_celle ? dichiarata : fine_celle;
}

}  // namespace scen
