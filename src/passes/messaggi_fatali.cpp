/*
 * Turns the text of a fatal error into a message in Windows-1252. The marker step's own codes
 * match the table, a whole decimal number becomes that compile code's message, and any other text
 * is shown as it stands.
 */
#include "passes/messaggi_fatali.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "model/codici_errore.h"
#include "model/testo_tradotto.h"
#include "platform/language.h"

namespace scen {
namespace {

constexpr std::array<voce_fatale, 2> fatali{{
    {"1250", mark_tr("the scenario data uses a format-marker slot (track cell 1 valore1 or entry 85 gruppo_a1), "
                     "e.g. a feature on cell 1 (a code line at 50 m)")},
    {"1251", mark_tr("the scenario data uses a check-code slot (track cell 1 valore2 or entry 85 orario), "
                     "e.g. a slowdown starting on cell 1 with a speed difference")},
}};

}  // namespace

std::span<const voce_fatale> tabella_fatali() { return fatali; }

std::string messaggio_fatale(std::string_view testo) {
  for (const auto& f : fatali) {
    if (f.testo == testo) return cp1252::tr(f.messaggio.data());
  }
  std::int32_t codice = 0;
  const auto [fine, ec] = std::from_chars(testo.data(), testo.data() + testo.size(), codice);
  // Only a number that fills the whole text counts, so "12x" or an empty text falls through to the
  // generic message.
  if (ec == std::errc{} && fine == testo.data() + testo.size()) {
    return cp1252::trf("{}; the compile left no track cells", testo_errore(codice, 0));
  }
  return cp1252::trf("fatal error {}", testo);
}

}  // namespace scen
