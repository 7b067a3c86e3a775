// The programs' messages about a scenario in the user's language, as
// Windows-1252 bytes: the texts they quote from the sources (names, keys,
// fields) are Windows-1252, and a finding is one text of one encoding,
// converted once where it is shown. The catalog's UTF-8 becomes
// Windows-1252 before the quoted bytes go into its {} fields, which are
// never converted.
//
// Called qualified (cp1252::trf(...)) so that the catalog's extraction,
// which knows tr, trf, tr_n and trf_n by name, finds the sentences.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/language.h"

namespace scen {

// UTF-8 text as Windows-1252 bytes: every character of the code page
// becomes its byte, any other a "?"; bytes that are not UTF-8 stay as they are.
std::string in_1252(std::string_view utf8);

namespace cp1252 {

inline std::string tr(const char* english) { return in_1252(scen::tr(english)); }
inline std::string tr_n(const char* singular, const char* plural, std::uint64_t count) {
  return in_1252(scen::tr_n(singular, plural, count));
}
template <typename... Args>
std::string trf(const char* english, Args&&... args) {
  return fmt::format(fmt::runtime(in_1252(scen::tr(english))), std::forward<Args>(args)...);
}
template <typename... Args>
std::string trf_n(const char* singular, const char* plural, std::uint64_t count, Args&&... args) {
  return fmt::format(fmt::runtime(in_1252(scen::tr_n(singular, plural, count))), std::forward<Args>(args)...);
}

}  // namespace cp1252
}  // namespace scen
