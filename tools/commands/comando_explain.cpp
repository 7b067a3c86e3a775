// explain: the long text of a warning, by the name shown in brackets after
// it, or of an error or fatal end, by its code. Every text comes from the
// tables the compile itself uses (the warnings' registry, the error codes,
// the fatal ends); nothing is written here twice.
#include <fmt/format.h>

#include <charconv>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "commands/comandi.h"
#include "compiler/avvisi.h"
#include "model/codici_errore.h"
#include "model/testo.h"
#include "model/testo_tradotto.h"
#include "passes/messaggi_fatali.h"
#include "text/testo_utf8.h"

namespace scen::tool {
namespace {

// A paragraph broken into lines of at most `larghezza` columns: the tables'
// texts are Windows-1252, the catalog's sentences UTF-8 already.
enum class codifica : std::uint8_t { cp1252, utf8 };
// Wraps greedily, word by word, splitting only at single spaces, so two spaces in a row give an
// empty word and an extra blank. A word that reaches past `larghezza` starts a new line; one
// longer than the whole width still goes out unbroken on a line of its own. For example, at column
// 75 with the width 78, a three-letter word needs 75+1+3 = 79 columns, so it opens the next line.
// An empty text prints only the final line end.
void stampa_paragrafo(std::ostream& out, std::string_view testo, codifica come = codifica::cp1252,
                      std::size_t larghezza = 78) {
  std::size_t riga = 0;
  while (!testo.empty()) {
    const std::size_t fine = testo.find(' ');
    const std::string_view parola = testo.substr(0, fine);
    if (riga > 0 && riga + 1 + parola.size() > larghezza) {
      out << '\n';
      riga = 0;
    } else if (riga > 0) {
      out << ' ';
      ++riga;
    }
    // The column count is taken before conversion: a Windows-1252 byte is one column, while UTF-8
    // text is measured by `colonne`, since one character can take several bytes there.
    out << (come == codifica::cp1252 ? utf8_da_1252(parola) : std::string(parola));
    riga += come == codifica::cp1252 ? parola.size() : colonne(parola);
    // Moves past the space just found; with no space left, the last word has been printed and the
    // loop ends.
    testo = fine == std::string_view::npos ? std::string_view{} : testo.substr(fine + 1);
  }
  out << '\n';
}

void spiega_avviso(std::ostream& out, const voce_avviso& v) {
  out << trf("warning [{}]: {}", v.nome, utf8_da_1252(titolo_avviso(v))) << "\n\n";
  out << "  " << utf8_da_1252(esempio_avviso(v)) << "\n\n";
  stampa_paragrafo(out, spiegazione_avviso(v));
  out << '\n' << trf("Leave it out with -Wno-{0}; make it an error with -Werror={0}.", v.nome) << '\n';
}

// Only a text that is a number in full is accepted: "12x", an empty text, a leading '+' or blank,
// and anything outside 32 bits give nothing, while a leading '-' parses.
std::optional<std::int32_t> numero(std::string_view testo) {
  std::int32_t n = 0;
  const auto [fine, ec] = std::from_chars(testo.data(), testo.data() + testo.size(), n);
  if (ec != std::errc{} || fine != testo.data() + testo.size()) return std::nullopt;
  return n;
}

void spiega_errore(std::ostream& out, const voce_errore& e) {
  std::string testo = cp1252::tr(std::string(e.messaggio).c_str());
  // Only the first "{pos}" (5 bytes) is replaced. The word put in its place is translated into
  // Windows-1252, so the whole text can be converted to UTF-8 in one step below.
  if (const auto at = testo.find("{pos}"); at != std::string::npos) testo.replace(at, 5, cp1252::tr("POSITION"));
  out << trf("error {}: {}", e.codice, utf8_da_1252(testo)) << "\n\n";
  // The paragraph depends on who records the code: the code pass, which still writes the files, or
  // the compile itself, which stops reading.
  stampa_paragrafo(out,
                   del_passo_codici(e.codice)
                       ? tr("The code pass records it after the compile, when it finds no free cell for a code "
                            "point; the binary files are written all the same, and the run shows the code on "
                            "its last line.")
                       : tr("The compile records the first error it meets and stops reading; the run shows the "
                            "code on its last line (lint reports every error at once). When the compile has "
                            "built no track cells by then, the run ends as a fatal error with this number and "
                            "writes no binary file."),
                   codifica::utf8);
}

void spiega_fatale(std::ostream& out, const voce_fatale& f) {
  // A fatal end is known by its text alone, which serves both as its name and as the key of its
  // message.
  out << trf("fatal error {}: {}", f.testo, utf8_da_1252(messaggio_fatale(f.testo))) << "\n\n";
  stampa_paragrafo(out, trf("The run ends with \"Errore n. {}\" in a message box and writes no binary file.", f.testo),
                   codifica::utf8);
}

// Every name and code explain knows, for the nearest to a mistyped one.
std::vector<std::string> noti() {
  // Warnings come first, then errors, then fatal ends; in `esegui_explain` the strict `<` keeps
  // the earliest of equally near names.
  std::vector<std::string> out;
  for (const voce_avviso& v : tabella_avvisi()) out.emplace_back(v.nome);
  for (const voce_errore& e : tabella_errori()) out.push_back(std::to_string(e.codice));
  for (const voce_fatale& f : tabella_fatali()) out.emplace_back(f.testo);
  return out;
}

void elenca(std::ostream& out) {
  out << tr("Warnings, by the name shown in brackets after each:") << '\n';
  for (const voce_avviso& v : tabella_avvisi()) {
    out << fmt::format("  {:<24} {}\n", v.nome, utf8_da_1252(titolo_avviso(v)));
  }
  out << '\n' << tr("Errors, by code:");
  for (const voce_errore& e : tabella_errori()) out << ' ' << e.codice;
  out << '\n' << tr("Fatal ends:");
  for (const voce_fatale& f : tabella_fatali()) out << ' ' << f.testo;
  out << "\n";
}

// Lookups go in this order: an empty name lists everything, then a warning's name, then a fatal
// end's exact text, and only then an error code. A fatal text that is also a number therefore
// shadows the error with that code.
int esegui_explain(const std::string& nome, std::ostream& out) {
  if (nome.empty()) {
    elenca(out);
    return exit_status::clean;
  }
  if (const voce_avviso* v = cerca_avviso(nome)) {
    spiega_avviso(out, *v);
    return exit_status::clean;
  }
  for (const voce_fatale& f : tabella_fatali()) {
    if (f.testo == nome) {
      spiega_fatale(out, f);
      return exit_status::clean;
    }
  }
  if (const auto n = numero(nome)) {
    if (const voce_errore* e = cerca_errore(*n)) {
      spiega_errore(out, *e);
      return exit_status::clean;
    }
  }
  // Only the typed name is lowered for the comparison; the known names are compared as they stand.
  // Starting from SIZE_MAX, the first known name is always taken, so `vicino` stays empty only
  // when no name is known at all.
  const std::string cercato = minuscole(nome);
  std::string vicino;
  std::size_t d_min = SIZE_MAX;
  for (const std::string& n : noti()) {
    if (const std::size_t d = distanza(cercato, n); d < d_min) {
      d_min = d;
      vicino = n;
    }
  }
  // The name is quoted as typed, made safe to show.
  throw errore_da(mark_tr("no warning, error or fatal end is named \"{}\"; the nearest is \"{}\""),
                  testo_leggibile(nome), vicino);
}

}  // namespace

comando registra_explain(CLI::App& app, const command_entry& entry) {
  // The name lives in shared storage, so the bound option and the returned callback both reach the
  // same string after `registra_explain` has returned.
  auto nome = std::make_shared<std::string>();
  CLI::App* sub = add_command(app, entry);
  bind_option(*sub, entry, "NAME", *nome);
  return {sub, [nome](std::ostream& out, std::ostream&) { return esegui_explain(*nome, out); }};
}

}  // namespace scen::tool
