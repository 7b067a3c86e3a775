/*
 * Checks that language codes map to the two languages and that messages fall back to their English
 * text with the right plural form. On POSIX it also checks how the user's language is chosen from
 * the locale variables. Settings saves those four variables when it is built, and its static set
 * overwrites all four for each table row. Its destructor puts the saved values back, so the
 * process environment ends as it began.
 */
#include "platform/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "support/language_choice.h"

namespace scen {
namespace {

// Only the exact lowercase two-letter codes map. Upper case, a region suffix, a three-letter code
// or a leading space each give nullopt.
TEST(Language, CodesNameTheTwoLanguages) {
  EXPECT_EQ(language_from_code("it"), language::italian);
  EXPECT_EQ(language_from_code("en"), language::english);
  for (const char* other : {"", "IT", "it_IT", "fr", "eng", " it"}) EXPECT_EQ(language_from_code(other), std::nullopt);
  EXPECT_EQ(code_of(language::italian), "it");
  EXPECT_EQ(code_of(language::english), "en");
}

TEST(Language, EnglishMessagesAreTheCodesOwn) {
  const test::language_choice english(language::english);
  const char* m = "a message no catalog holds";
  // EXPECT_EQ on two const char* compares the pointers, so tr must hand back the very pointer it
  // received when no catalog holds the message.
  EXPECT_EQ(tr(m), m);
  // The English rule is n != 1: a count of 1 takes the singular and 0 takes the plural.
  EXPECT_STREQ(tr_n("{} cell", "{} cells", 1), "{} cell");
  EXPECT_STREQ(tr_n("{} cell", "{} cells", 0), "{} cells");
  // The count 2 picks the plural form, and the trailing 2 then fills its {} field, giving "2
  // cells".
  EXPECT_EQ(trf_n("{} cell", "{} cells", 2, 2), "2 cells");
  // Untranslated in Italian: the English, with its plural.
  const test::language_choice italian(language::italian);
  // Under Italian a message with no catalog entry still comes back as its English text, and the
  // count 3 still picks the English plural.
  EXPECT_STREQ(tr(m), m);
  EXPECT_STREQ(tr_n("{} cell no catalog holds", "{} cells no catalog holds", 3), "{} cells no catalog holds");
}

#ifndef _WIN32
// The user's language from the settings, read as gettext reads them.
class Settings {
 public:
  Settings() {
    for (std::size_t i = 0; i < std::size(names); ++i) {
      const char* v = std::getenv(names[i]);
      // An unset variable is kept as nullopt, apart from one set to "", so the destructor can tell
      // which to remove and which to restore.
      saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  // A variable that was set is written back with overwrite on, and one that was unset is removed
  // again.
  ~Settings() {
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (saved_[i]) {
        ::setenv(names[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(names[i]);
      }
    }
  }
  // A nullptr unsets its variable, so each call fixes all four, and no value left by an earlier
  // row can leak into the next.
  static void set(const char* language, const char* all, const char* messages, const char* lang) {
    const char* values[] = {language, all, messages, lang};
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (values[i]) {
        ::setenv(names[i], values[i], 1);
      } else {
        ::unsetenv(names[i]);
      }
    }
  }
  // The order here is the order of set's arguments and of the indices into saved_.
  static constexpr const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::optional<std::string> saved_[4];
};

TEST(Language, UsersLanguageFromTheSettings) {
  struct row {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    scen::language expected;
  };
  using enum scen::language;
  // For example, LC_ALL "C" outranks LC_MESSAGES and LANG, giving English, while LC_ALL "" counts
  // as unset and LANG "it_IT.UTF-8" decides. LANGUAGE "fr:it" gives Italian because its first
  // known entry is taken, but LANGUAGE alone, or with a C or POSIX locale, is ignored.
  const row rows[] = {
      {nullptr, nullptr, nullptr, nullptr, english},
      {nullptr, nullptr, nullptr, "it_IT.UTF-8", italian},
      {nullptr, nullptr, nullptr, "it", italian},
      {nullptr, nullptr, nullptr, "it_CH", italian},
      {nullptr, nullptr, nullptr, "it_IT@euro", italian},
      {nullptr, nullptr, nullptr, "fr_FR.UTF-8", english},
      {nullptr, nullptr, nullptr, "ita", english},
      {nullptr, nullptr, nullptr, "C", english},
      {nullptr, nullptr, "it_IT.UTF-8", "en_GB.UTF-8", italian},
      {nullptr, nullptr, "en_GB.UTF-8", "it_IT.UTF-8", english},
      {nullptr, "C", "it_IT.UTF-8", "it_IT.UTF-8", english},
      {nullptr, "it_IT.UTF-8", "en_GB.UTF-8", nullptr, italian},
      {nullptr, "", nullptr, "it_IT.UTF-8", italian},
      // LANGUAGE is a list, read first, but not in the C locale.
      {"it:en", nullptr, nullptr, "en_US.UTF-8", italian},
      {"fr:it", nullptr, nullptr, "en_US.UTF-8", italian},
      {"en:it", nullptr, nullptr, "it_IT.UTF-8", english},
      {"it", nullptr, nullptr, nullptr, english},
      {"it", "C", nullptr, nullptr, english},
      {"it", nullptr, nullptr, "POSIX", english},
      {"fr", nullptr, nullptr, "it_IT.UTF-8", italian},
  };
  // keep restores the test runner's own settings once every row has run.
  const Settings keep;
  for (const row& r : rows) {
    Settings::set(r.language, r.all, r.messages, r.lang);
    // The failure message names all four values, with "-" for an unset one.
    EXPECT_EQ(language_of_user(), r.expected)
        << "LANGUAGE=" << (r.language ? r.language : "-") << " LC_ALL=" << (r.all ? r.all : "-")
        << " LC_MESSAGES=" << (r.messages ? r.messages : "-") << " LANG=" << (r.lang ? r.lang : "-");
  }
}
#endif

}  // namespace
}  // namespace scen
