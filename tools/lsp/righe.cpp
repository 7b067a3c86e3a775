/*
 * Splits each line of a source into comma-separated fields with their columns, names the key a
 * line holds, and gives each key's field names. leggi_righe walks the lines in order and splits
 * them with campi_di. For a route source it keeps one flag for whether the general part is still
 * being read, and that flag picks where a key is looked up. numero_campo and nomi_campi then
 * answer per-line queries on the result.
 */
#include "lsp/righe.h"

#include <array>
#include <charconv>

namespace scen::tool::lsp {
namespace {

bool spazio(char c) { return c == ' ' || c == '\t'; }

// For ` 12 , "a,b" ,x` the fields are 12 at columns 1 to 3, a,b at 6 to 11 (quotes included) and x
// at 13 to 14; fine is one past the field's last byte.
std::vector<campo_riga> campi_di(std::string_view riga) {
  std::vector<campo_riga> out;
  std::size_t i = 0;
  for (;;) {
    campo_riga c;
    c.inizio = i;
    while (c.inizio < riga.size() && spazio(riga[c.inizio])) ++c.inizio;
    std::size_t resto = c.inizio;  // where the search for the ending comma starts
    if (c.inizio < riga.size() && riga[c.inizio] == '"') {
      const std::size_t chiusa = riga.find('"', c.inizio + 1);
      const std::size_t testo_fine = chiusa == std::string_view::npos ? riga.size() : chiusa;
      c.testo = std::string(riga.substr(c.inizio + 1, testo_fine - c.inizio - 1));
      // An unclosed quote runs to the line end; commas inside the quotes do not split, and bytes
      // between the closing quote and the next comma belong to no field.
      c.fine = chiusa == std::string_view::npos ? riga.size() : chiusa + 1;
      resto = c.fine;
    }
    const std::size_t virgola = riga.find(',', resto);
    // Only an unquoted field is measured here: up to the comma, trailing blanks dropped.
    if (resto == c.inizio) {
      c.fine = virgola == std::string_view::npos ? riga.size() : virgola;
      while (c.fine > c.inizio && spazio(riga[c.fine - 1])) --c.fine;
      c.testo = std::string(riga.substr(c.inizio, c.fine - c.inizio));
    }
    out.push_back(std::move(c));
    if (virgola == std::string_view::npos) break;
    i = virgola + 1;
  }
  // A blank line, or one holding only "", has no fields, while "a," still has two, the second
  // empty.
  if (out.size() == 1 && out.front().testo.empty()) out.clear();
  return out;
}

// Each key's field names in order; being static, the spans nomi_campi returns stay valid.
constexpr std::array<std::string_view, 1> c_lunghezza{"length_m"};
constexpr std::array<std::string_view, 3> c_progressiva{"zone_start_m", "progressive_m", "flag"};
constexpr std::array<std::string_view, 1> c_sfondo{"value"};
constexpr std::array<std::string_view, 2> c_ripetizione{"start_m", "end_m"};
constexpr std::array<std::string_view, 2> c_pendenza{"position_m", "gradient_per_mille"};
constexpr std::array<std::string_view, 2> c_curva{"start_m", "length_m"};
constexpr std::array<std::string_view, 3> c_montagna{"start_m", "end_m", "type"};
constexpr std::array<std::string_view, 9> c_indicatori{"posizione", "vas", "vbs", "vcs",     "strisces",
                                                       "vad",       "vbd", "vcd", "strisced"};
constexpr std::array<std::string_view, 2> c_cartello{"position_m", "text"};
constexpr std::array<std::string_view, 1> c_uno{"value"};
constexpr std::array<std::string_view, 2> c_profilo{"position_m", "value"};
constexpr std::array<std::string_view, 3> c_orologio{"hours", "minutes", "seconds"};
constexpr std::array<std::string_view, 11> c_segnale{"posizione", "sx", "s1", "s2", "s3",   "rapp",
                                                     "dx",        "d1", "d2", "d3", "tempo"};
constexpr std::array<std::string_view, 6> c_rallentamento{"x", "v", "l", "f_tt", "f_ta", "d_v"};
constexpr std::array<std::string_view, 2> c_abbattimento{"position_m", "value"};
constexpr std::array<std::string_view, 17> c_stazione{
    "position_m", "type",   "length_m", "flag4",  "flag5", "extended_end", "attr7",  "attr8", "attr9",
    "attr10",     "attr11", "attr12",   "attr13", "hour",  "minute",       "second", "name"};

}  // namespace

std::optional<long long> riga_sorgente::numero_campo(std::size_t i) const {
  if (i >= campi.size()) return std::nullopt;
  const std::string& t = campi[i].testo;
  long long n = 0;
  const auto [fine, errore] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The whole text must be a signed integer that fits: an empty text, "+5", blanks inside quotes
  // or an overflow give nothing.
  if (errore != std::errc() || fine != t.data() + t.size() || t.empty()) return std::nullopt;
  return n;
}

std::vector<riga_sorgente> leggi_righe(const testo_sorgente& t, bool treno) {
  std::vector<riga_sorgente> out;
  // True until a header closes the general part of a route source; it never turns back.
  bool generale = true;
  for (std::size_t n = 0; n < t.righe(); ++n) {
    riga_sorgente r;
    // Every line gets an entry, blank ones too, so entry n of the result is line n.
    r.numero = n;
    r.campi = campi_di(t.riga(n));
    if (!r.campi.empty()) {
      const std::string& k = r.campi.front().testo;
      r.intestazione = sembra_intestazione(k);
      // Headers, and lines whose first field starts with segno_commento, take no key.
      if (!r.intestazione && !k.starts_with(segno_commento)) {
        const chiave_letta letta(k);
        std::vector<chiave> prese;
        if (treno) {
          // A train source has one part; a route source looks keys up in generale until the flag
          // drops, then in sezioni.
          prese = chiavi_prese(letta, parte_sorgente::treno);
        } else {
          prese = chiavi_prese(letta, generale ? parte_sorgente::generale : parte_sorgente::sezioni);
        }
        // When several keys match, the first is kept; with none, id stays unset.
        if (!prese.empty()) r.id = prese.front();
      }
      // Checked after the line's own lookup; a header containing inizio_sorgente never ends the
      // general part.
      if (r.intestazione && !treno && k.find(inizio_sorgente) == std::string::npos && chiude_generale(k))
        generale = false;
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::span<const std::string_view> nomi_campi(chiave id) {
  // Keys with the same layout share one array.
  switch (id) {
    case chiave::lunghezza_percorso:
      return c_lunghezza;
    case chiave::progressiva_uno:
    case chiave::progressiva_due:
    case chiave::progressiva_tre:
      return c_progressiva;
    case chiave::sfondo_uno:
    case chiave::sfondo_due:
    case chiave::sfondo_tre:
      return c_sfondo;
    case chiave::ripetizione_segnali:
      return c_ripetizione;
    case chiave::pendenza:
      return c_pendenza;
    case chiave::curva:
      return c_curva;
    case chiave::montagna:
      return c_montagna;
    case chiave::indicatori_v_max:
      return c_indicatori;
    case chiave::cartello_indicatore:
      return c_cartello;
    case chiave::massa_frenata:
    case chiave::vetture:
    case chiave::sabbia:
      return c_uno;
    case chiave::velocita:
    case chiave::aderenza:
      return c_profilo;
    case chiave::orologio:
      return c_orologio;
    case chiave::segnale:
      return c_segnale;
    case chiave::rallentamento:
      return c_rallentamento;
    case chiave::abbattimento:
      return c_abbattimento;
    case chiave::stazione:
      return c_stazione;
  }
  // Any value not listed above gives an empty span.
  return {};
}

}  // namespace scen::tool::lsp
