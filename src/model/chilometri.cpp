/*
 * Turns metres into a kilometre marker text, with a separator chosen by the current language.
 */
#include "model/chilometri.h"

#include <fmt/format.h>
#include <cmath>

#include "platform/language.h"

namespace scen {

std::string testo_chilometrica(double metri) {
  const auto m = static_cast<long long>(std::llround(metri));
  const long long assoluti = m < 0 ? -m : m;
  const char separatore = current_language() == language::italian ? '+' : '.';
  // -1234.6 rounds to -1235: sign, then 1 and 235 padded to three digits.
  return fmt::format("km {}{}{}{:03}", m < 0 ? "-" : "", assoluti / 1000, separatore, assoluti % 1000);
}

}  // namespace scen
