/*
 * Finds characters that look like blanks or minus signs but are not, and reads numbers written the
 * Italian way. `caratteri_nascosti` names the first such character in a text, with its byte
 * position and bytes, and counts the others. `numero_all_italiana` recognises dot-grouped
 * thousands or a decimal comma or point, and gives the whole number the author most likely meant.
 */
#include "compiler/caratteri.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "model/testo_tradotto.h"

namespace scen {
namespace {

// One character to look for: its bytes as they may appear in a source, and the name shown for it.
struct carattere_nascosto {
  std::string_view byte;
  std::string_view nome;
};

// Longest sequences first, so that a UTF-8 form is named before the single
// Windows-1252 byte it ends with. The names are Unicode's own, in every language.
constexpr std::array<carattere_nascosto, 11> nascosti{{
    {"\xEF\xBB\xBF", "U+FEFF BYTE ORDER MARK"},
    {"\xE2\x88\x92", "U+2212 MINUS SIGN"},
    {"\xE2\x80\x93", "U+2013 EN DASH"},
    {"\xE2\x80\x94", "U+2014 EM DASH"},
    {"\xE2\x80\xAF", "U+202F NARROW NO-BREAK SPACE"},
    {"\xE2\x80\x8B", "U+200B ZERO WIDTH SPACE"},
    {"\xC2\xA0", "U+00A0 NO-BREAK SPACE"},
    {"\xA0", "U+00A0 NO-BREAK SPACE"},
    {"\x96", "U+2013 EN DASH"},
    {"\x97", "U+2014 EM DASH"},
    {"\xAD", "U+00AD SOFT HYPHEN"},
}};

// The character's name and its bytes: a form of more than one byte is UTF-8.
std::string nome_con_byte(const carattere_nascosto& n) {
  // The bytes are written as upper-case hex pairs with one space between them, so a two-byte form
  // gives two pairs.
  std::string esadecimale;
  for (const char b : n.byte) {
    esadecimale += fmt::format("{}{:02X}", esadecimale.empty() ? "" : " ", static_cast<unsigned char>(b));
  }
  return n.byte.size() > 1 ? cp1252::trf("{} (as UTF-8, bytes {})", n.nome, esadecimale)
                           : cp1252::trf("{} (byte {})", n.nome, esadecimale);
}

}  // namespace

std::string caratteri_nascosti(std::string_view testo) {
  std::string primo;
  int quanti = 0;
  // The scan moves one byte at a time. At each position the table is tried in its order, and the
  // first match is consumed whole. A UTF-8 form is therefore counted once, and not again for the
  // single byte it ends with.
  for (std::size_t i = 0; i < testo.size();) {
    bool trovato = false;
    for (const carattere_nascosto& n : nascosti) {
      if (testo.substr(i, n.byte.size()) == n.byte) {
        // Only the first find is described, with its position counted from 1. Every later one only
        // adds to the count.
        if (quanti++ == 0) primo = cp1252::trf("{} at byte {}", nome_con_byte(n), i + 1);
        i += n.byte.size();
        trovato = true;
        break;
      }
    }
    if (!trovato) ++i;
  }
  // An empty result means the text is free of these characters.
  if (quanti == 0) return {};
  if (quanti == 1) return primo;
  // The count of characters after the first picks the singular or plural form. Three finds give "…
  // and 2 more such characters".
  const auto altri = static_cast<std::uint64_t>(quanti - 1);
  return cp1252::trf_n("{} and {} more such character", "{} and {} more such characters", altri, primo, altri);
}

// `nullopt` unless the whole text is: an optional sign, 1 to 9 digits, then a dot or comma, then
// digits. A plain integer such as "43900" has no separator, so it is not a match.
std::optional<numero_italiano> numero_all_italiana(std::string_view testo) {
  std::size_t i = 0;
  std::string segno;
  if (!testo.empty() && (testo[0] == '-' || testo[0] == '+')) {
    segno = testo[0] == '-' ? "-" : "";
    i = 1;
  }
  const auto cifre = [&](std::size_t da) {
    std::size_t j = da;
    while (j < testo.size() && testo[j] >= '0' && testo[j] <= '9') ++j;
    return j - da;
  };
  const std::size_t intera = cifre(i);
  // At most nine whole digits, so the value given to `stod` and `llround` stays small.
  if (intera == 0 || intera > 9) return std::nullopt;
  std::size_t j = i + intera;
  if (j >= testo.size() || (testo[j] != '.' && testo[j] != ',')) return std::nullopt;
  const char separatore = testo[j];
  // Groups of three digits after dots: a thousands separator (43.900, 1.234.567).
  if (separatore == '.') {
    std::string unite(testo.substr(i, intera));
    std::size_t k = j;
    while (k < testo.size() && testo[k] == '.' && cifre(k + 1) == 3) {
      unite += testo.substr(k + 1, 3);
      k += 4;
    }
    // The dot is a thousands separator only if it is followed by at least one group, the groups
    // end the text, and the leading part has at most three digits. "1234.567" and "1.2345" fail
    // this and are read as decimals instead.
    if (k == testo.size() && k > j && intera <= 3) {
      return numero_italiano{std::string(testo), segno + unite, mark_tr("a dot as the thousands separator")};
    }
  }
  // The decimal reading needs at least one digit after the separator, and nothing after those
  // digits.
  const std::size_t decimali = cifre(j + 1);
  if (decimali == 0 || j + 1 + decimali != testo.size()) return std::nullopt;
  const double valore = std::stod(std::string(testo.substr(i, intera)) + "." + std::string(testo.substr(j + 1)));
  // Rounded to nearest with halves away from zero, before the sign is put back. "12,7" gives 13,
  // "1.5" gives 2, and "-3,5" gives "-4". A leading '+' is dropped.
  const auto tondo = static_cast<long long>(std::llround(valore));
  return numero_italiano{std::string(testo), segno + std::to_string(tondo),
                         separatore == ',' ? mark_tr("a decimal comma, and the field takes whole numbers only")
                                           : mark_tr("a decimal point, and the field takes whole numbers only")};
}

}  // namespace scen
