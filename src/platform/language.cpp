/*
 * Keeps the language of the messages and translates English texts into it. A language set by the
 * user wins; otherwise the user's settings are read once. A text the Italian catalog lacks stays
 * in English.
 */
#include "platform/language.h"

#include <atomic>

#include "platform/language_system.h"

namespace scen {
namespace {

// -1 until the user sets a language; then the language's value.
std::atomic<int> language_set{-1};

}  // namespace

std::optional<language> language_from_code(std::string_view code) {
  if (code == "it") return language::italian;
  if (code == "en") return language::english;
  return std::nullopt;
}

std::string_view code_of(language l) { return l == language::italian ? "it" : "en"; }

void set_language(language l) { language_set.store(static_cast<int>(l)); }

language current_language() {
  const int set = language_set.load();
  // The settings are read once, at the first call that finds no language set. A later set_language
  // still wins, because it is checked first.
  if (set >= 0) return static_cast<language>(set);
  static const language of_user = language_of_user();
  return of_user;
}

const char* tr(const char* english) {
  if (current_language() == language::english) return english;
  const char* found = italian_translation(english);
  return found != nullptr ? found : english;
}

const char* tr_n(const char* singular, const char* plural, std::uint64_t count) {
  // The English form is the singular only for a count of exactly 1, so a count of 0 takes the
  // plural.
  const char* english = count == 1 ? singular : plural;
  if (current_language() == language::english) return english;
  const char* found = italian_plural_translation(singular, plural, count);
  return found != nullptr ? found : english;
}

const message_catalog& compiled_in_italian() {
  static const message_catalog catalog{compiled_in_italian_mo()};
  return catalog;
}

}  // namespace scen
