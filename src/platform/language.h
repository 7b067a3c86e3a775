// The language of the programs' own messages: English, or Italian from the
// translators' catalog (po/it.po). The system's own texts ("Attendere", the
// fatal message, the crew documents) never pass through here.
//
// A message is written in English in the code and looked up at the moment it
// is shown: tr("...") for a sentence, tr_n(...) for one with a count, and
// mark_tr("...") for a sentence kept in a table and translated where used.
// The build extracts every sentence so marked into the catalog's template.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace scen {

enum class language : std::uint8_t { english, italian };

// "it" or "en" (as --lang takes them), else none.
std::optional<language> language_from_code(std::string_view code);
std::string_view code_of(language l);

// The user's choice, which wins over the settings (--lang). Made before
// the first message; a later call changes the language of later messages.
void set_language(language l);

// The language in use: the one set, or else the user's, decided at the first
// message from the user's settings: on POSIX systems LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG as gettext reads them (only the messages' category is
// set from them, never the numbers'); on Windows the user's interface
// language. Italian when they name Italian, English otherwise.
language current_language();

// The user's language from the settings alone (what current_language falls
// back to). Exposed for the tests.
language language_of_user();

// The message in the current language: the catalog's translation, or the
// English text itself when the catalog has none.
const char* tr(const char* english);
// The form for `count` of a message with a singular and a plural.
const char* tr_n(const char* singular, const char* plural, std::uint64_t count);
// Marks a sentence for the catalog without translating it (yet).
constexpr const char* mark_tr(const char* english) { return english; }

// tr, then the arguments put in the translation's {} fields.
template <typename... Args>
std::string trf(const char* english, Args&&... args) {
  return fmt::format(fmt::runtime(tr(english)), std::forward<Args>(args)...);
}
template <typename... Args>
std::string trf_n(const char* singular, const char* plural, std::uint64_t count, Args&&... args) {
  return fmt::format(fmt::runtime(tr_n(singular, plural, count)), std::forward<Args>(args)...);
}

}  // namespace scen
