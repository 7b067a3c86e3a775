/*
 * Renders findings both as terminal text and as JSON, and totals them. sorgenti_nominate keeps
 * each source's name and text along with the offsets where its lines start; luogo, stampa_sorgente
 * and punto_json use these to turn a position into a "name:line:column: " prefix, a quoted line
 * with a caret, or JSON fields. stampa_rilievo writes the heading, source excerpt, help and notes,
 * adding ANSI colours only when told to, and colore_per decides that from NO_COLOR and the
 * terminal. conta folds the unshown findings into the totals, and the text helpers spell the
 * totals out with the language's thousands separator.
 */
#include "text/rilievi_testo.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/language.h"
#include "text/testo_utf8.h"

namespace scen::tool {
namespace {

using sorgente = luogo_errore::sorgente;

// `nessuna` yields no name, so luogo returns an empty prefix and the JSON source becomes null.
const std::string* nome_di(const sorgenti_nominate& s, sorgente f) {
  switch (f) {
    case sorgente::linea:
      return &s.linea;
    case sorgente::treno:
      return &s.treno;
    case sorgente::nessuna:
      break;
  }
  return nullptr;
}

// Every source other than the line reads the train's text.
const std::optional<std::string>& testo_di(const sorgenti_nominate& s, sorgente f) {
  return f == sorgente::linea ? s.testo_linea : s.testo_treno;
}

// Line start offsets, beginning with 0; CRLF counts as a single break, and a lone CR or LF each
// end a line. For example, "a\r\nb\nc" gives 0, 3, 5; an empty text gives just 0, and an absent
// one gives none.
std::vector<std::size_t> inizi_righe(const std::optional<std::string>& testo) {
  std::vector<std::size_t> out;
  if (!testo) return out;
  const std::string& t = *testo;
  out.push_back(0);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    if (t[i] == '\n' || t[i] == '\r') out.push_back(i + 1);
  }
  return out;
}

// Line `riga` (from 1) of a source, without its line end.
std::optional<std::string> riga_di(const std::string& testo, const std::vector<std::size_t>& inizi, std::int32_t riga) {
  // Lines count from 1; a line number outside the known starts gives nothing.
  if (riga < 1 || static_cast<std::size_t>(riga) > inizi.size()) return std::nullopt;
  const std::size_t da = inizi[static_cast<std::size_t>(riga - 1)];
  if (da > testo.size()) return std::nullopt;
  std::size_t a = da;
  while (a < testo.size() && testo[a] != '\n' && testo[a] != '\r') ++a;
  return testo.substr(da, a - da);
}

std::string luogo(const punto_sorgente& p, const sorgenti_nominate& s) {
  const std::string* nome = nome_di(s, p.file);
  if (nome == nullptr) return {};
  // Without a line the prefix is the name alone; without a column it is name:line.
  if (p.riga <= 0) return *nome + ": ";
  if (p.colonna <= 0) return fmt::format("{}:{}: ", *nome, p.riga);
  return fmt::format("{}:{}:{}: ", *nome, p.riga, p.colonna);
}

struct tinte {
  bool attive;
  std::string operator()(const char* codice, const std::string& t) const {
    // Wraps the text in an SGR colour code and a reset only when colours are on.
    return attive ? fmt::format("\x1b[{}m{}\x1b[0m", codice, t) : t;
  }
};

// The severity as JSON names it (a field other programs read: English).
const char* parola(gravita g) {
  switch (g) {
    case gravita::errore:
      return "error";
    case gravita::avviso:
      return "warning";
    case gravita::nota:
      return "note";
  }
  return "note";
}

// The severity's label before a finding, as the author reads it.
std::string etichetta(gravita g) {
  switch (g) {
    case gravita::errore:
      return tr("error:");
    case gravita::avviso:
      return tr("warning:");
    case gravita::nota:
      break;
  }
  return tr("note:");
}

// ANSI SGR codes: bold red for errors, bold magenta for warnings, bold cyan for notes.
const char* tinta(gravita g) {
  switch (g) {
    case gravita::errore:
      return "1;31";
    case gravita::avviso:
      return "1;35";
    case gravita::nota:
      return "1;36";
  }
  return "1";
}

// The source line and a caret under the token, each byte before the token
// taking the columns it is shown in (an escaped control byte four). A long
// line is shown around the token only.
void stampa_sorgente(std::ostream& out, const punto_sorgente& p, const sorgenti_nominate& s, const tinte& t,
                     const std::optional<std::string>& fix) {
  // Nothing is shown unless both line and column are known and the source text is present.
  if (p.riga <= 0 || p.colonna <= 0) return;
  const auto& testo = testo_di(s, p.file);
  if (!testo) return;
  const auto intera = riga_di(*testo, p.file == sorgente::linea ? s.righe_linea : s.righe_treno, p.riga);
  if (!intera) return;
  constexpr std::size_t finestra = 160;
  const std::size_t colonna = static_cast<std::size_t>(p.colonna - 1);
  std::size_t da = 0;
  // A line longer than 160 bytes is cut to a 160-byte window that starts 80 bytes before the token
  // once the token lies past byte 80; for example, column 500 starts the window at byte 419,
  // leaving the token at offset 80.
  if (intera->size() > finestra && colonna > finestra / 2) da = std::min(colonna - finestra / 2, intera->size());
  const std::string riga = intera->substr(da, finestra);
  const std::string avanti = da > 0 ? "..." : "";
  const std::string dopo = da + finestra < intera->size() ? "..." : "";
  out << "  " << avanti << leggibile_da_1252(riga) << dopo << '\n';
  // The token's offset inside the window, clamped to the window's length.
  const std::size_t fino = std::min(colonna - std::min(colonna, da), riga.size());
  // The padding is the width of the leading "..." plus the display columns of the shown bytes
  // before the token.
  const std::string prima(avanti.size() + colonne(leggibile_da_1252(riga.substr(0, fino))), ' ');
  // The token's own bytes as shown; past the line's end, as long as it says.
  const std::size_t lunghezza = p.lunghezza > 1 ? static_cast<std::size_t>(p.lunghezza) : 1;
  const std::string token = riga.substr(fino, lunghezza);
  // The caret covers the token's display columns plus any bytes it claims beyond the line's end,
  // kept between 1 and the window size; for example, a 3-byte token with only 1 byte left on the
  // line gives 1 + 2 = 3.
  const std::size_t larghezza = std::clamp<std::size_t>(
      std::max(colonne(leggibile_da_1252(token)) + (lunghezza - std::min(lunghezza, token.size())), std::size_t{1}), 1,
      finestra);
  std::string caret(larghezza, '~');
  caret[0] = '^';
  out << "  " << prima << t("1;32", caret) << '\n';
  // The suggested replacement is printed under the caret, starting at the same column.
  if (fix) out << "  " << prima << t("32", leggibile_da_1252(*fix)) << '\n';
}

// Fills source, line and column, writing null for any that is missing, and also returns a copy of
// the result.
nlohmann::json punto_json(const punto_sorgente& p, const sorgenti_nominate& s, nlohmann::json& j) {
  const std::string* nome = nome_di(s, p.file);
  j["source"] = nome ? nlohmann::json(*nome) : nlohmann::json(nullptr);
  j["line"] = p.riga > 0 ? nlohmann::json(p.riga) : nlohmann::json(nullptr);
  j["column"] = p.colonna > 0 ? nlohmann::json(p.colonna) : nlohmann::json(nullptr);
  return j;
}

}  // namespace

sorgenti_nominate::sorgenti_nominate(std::string linea_, std::string treno_, std::optional<std::string> testo_linea_,
                                     std::optional<std::string> testo_treno_)
    : linea(std::move(linea_)),
      treno(std::move(treno_)),
      testo_linea(std::move(testo_linea_)),
      testo_treno(std::move(testo_treno_)),
      righe_linea(inizi_righe(testo_linea)),
      righe_treno(inizi_righe(testo_treno)) {}

// A non-empty NO_COLOR turns colours off; otherwise they are used only when the descriptor is a
// terminal.
bool colore_per(int fd) {
  const char* no = std::getenv("NO_COLOR");
  if (no != nullptr && *no != '\0') return false;
  return ::isatty(fd) == 1;
}

void stampa_rilievo(std::ostream& out, const rilievo& r, const sorgenti_nominate& s, bool colore) {
  const tinte t{colore};
  std::string testa = luogo(r.dove, s);
  // Messages over 1000 bytes are cut to 1000 and end in "...".
  out << t("1", testa) << t(tinta(r.livello), etichetta(r.livello)) << ' '
      << t("1", leggibile_da_1252(r.messaggio.size() > 1000 ? r.messaggio.substr(0, 1000) + "..." : r.messaggio));
  if (r.codice) out << ' ' << trf("[code {}]", *r.codice);
  if (r.avviso) out << " [" << avviso_di(*r.avviso).nome << "]";
  out << '\n';
  stampa_sorgente(out, r.dove, s, t, r.fix ? std::optional<std::string>(r.fix->testo) : std::nullopt);
  if (r.aiuto) out << "  " << t("1;32", tr("help:")) << ' ' << leggibile_da_1252(*r.aiuto) << '\n';
  for (const nota_rilievo& n : r.note) {
    out << t("1", luogo(n.dove, s)) << t(tinta(gravita::nota), etichetta(gravita::nota)) << ' '
        << leggibile_da_1252(n.messaggio) << '\n';
  }
}

nlohmann::json rilievo_json(const rilievo& r, const sorgenti_nominate& s) {
  nlohmann::json j;
  j["severity"] = parola(r.livello);
  j["code"] = r.codice ? nlohmann::json(*r.codice) : nlohmann::json(nullptr);
  j["name"] = r.avviso ? nlohmann::json(avviso_di(*r.avviso).nome) : nlohmann::json(nullptr);
  j["position"] = r.posizione ? nlohmann::json(*r.posizione) : nlohmann::json(nullptr);
  punto_json(r.dove, s, j);
  j["message"] = utf8_da_1252(r.messaggio);
  j["notes"] = nlohmann::json::array();
  for (const nota_rilievo& n : r.note) {
    nlohmann::json x;
    punto_json(n.dove, s, x);
    x["message"] = utf8_da_1252(n.messaggio);
    j["notes"].push_back(x);
  }
  j["help"] = r.aiuto ? nlohmann::json(utf8_da_1252(*r.aiuto)) : nlohmann::json(nullptr);
  if (r.fix) {
    nlohmann::json f;
    punto_json(r.fix->dove, s, f);
    // The end column is the start column plus the length, where a negative length counts as 0.
    f["end_column"] = r.fix->dove.colonna + std::max(r.fix->dove.lunghezza, 0);
    f["replacement"] = utf8_da_1252(r.fix->testo);
    j["fix"] = f;
  }
  return j;
}

// Notes are not counted; the unshown errors and warnings are added to the counted ones and also
// kept apart so they can be reported separately.
conteggio conta(const std::vector<rilievo>& rilievi, const oltre_limite& non_detti) {
  conteggio c;
  for (const rilievo& r : rilievi) {
    if (r.livello == gravita::errore) ++c.errori;
    if (r.livello == gravita::avviso) ++c.avvisi;
  }
  c.errori += non_detti.errori;
  c.avvisi += non_detti.avvisi;
  c.non_detti = non_detti;
  return c;
}

namespace {

// 2000000 as "2,000,000" (in Italian "2.000.000").
std::string con_migliaia(std::int64_t n) {
  // The sign is written first and the digits of the magnitude are grouped; a separator goes before
  // each digit whose remaining count is a multiple of three, so 1234567 gets one before "2" and
  // before "5".
  const char separatore = current_language() == language::italian ? '.' : ',';
  const std::string cifre = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < cifre.size(); ++i) {
    if (i > 0 && (cifre.size() - i) % 3 == 0) out += separatore;
    out += cifre[i];
  }
  return out;
}

// The magnitude that chooses between singular and plural.
std::uint64_t numero(std::int64_t n) { return static_cast<std::uint64_t>(n < 0 ? -n : n); }

}  // namespace

std::string testo_conteggio(const conteggio& c) {
  return trf_n("{} error", "{} errors", numero(c.errori), con_migliaia(c.errori)) + ", " +
         trf_n("{} warning", "{} warnings", numero(c.avvisi), con_migliaia(c.avvisi));
}

// Both kinds share one sentence, one kind alone gets its own, and none gives an empty string.
std::string testo_non_detti(const conteggio& c) {
  const std::int64_t e = c.non_detti.errori;
  const std::int64_t a = c.non_detti.avvisi;
  if (e > 0 && a > 0) {
    return trf("and {} and {} not shown", trf_n("{} more error", "{} more errors", numero(e), con_migliaia(e)),
               trf_n("{} more warning", "{} more warnings", numero(a), con_migliaia(a)));
  }
  if (e > 0) return trf_n("and {} more error not shown", "and {} more errors not shown", numero(e), con_migliaia(e));
  if (a > 0)
    return trf_n("and {} more warning not shown", "and {} more warnings not shown", numero(a), con_migliaia(a));
  return {};
}

void conteggio_json(nlohmann::json& j, const conteggio& c) {
  // The totals here already include the unshown findings, which are listed again under not_shown.
  j["errors"] = c.errori;
  j["warnings"] = c.avvisi;
  j["not_shown"] = {{"errors", c.non_detti.errori}, {"warnings", c.non_detti.avvisi}};
}

}  // namespace scen::tool
