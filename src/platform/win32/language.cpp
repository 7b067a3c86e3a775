// On Windows the messages come from the catalog compiled in: there is no
// gettext to load one.
#include "platform/language.h"

#include <windows.h>

#include "platform/language_system.h"

namespace scen {

// The user's interface language, as Windows shows its own texts.
language language_of_user() {
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_ITALIAN ? language::italian : language::english;
}

const char* italian_translation(const char* english) { return compiled_in_italian().find(english); }

const char* italian_plural_translation(const char* singular, const char*, std::uint64_t count) {
  return compiled_in_italian().find_plural(singular, count);
}

}  // namespace scen
