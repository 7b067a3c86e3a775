// A line kilometre as a reader of the current language writes it.
#pragma once

#include <string>

namespace scen {

// metres 46150 → "km 46+150" (Italian, the railway's own way) or
// "km 46.150" (English, kilometres with three decimals); rounded to the metre.
std::string testo_chilometrica(double metri);

}  // namespace scen
