// On POSIX systems the messages come through gettext from the catalog
// installed beside the programs (<prefix>/share/locale, or locale/ in the
// build folder); a program moved away from both uses the catalog compiled in.
#include "platform/language.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/folder.h"
#include "platform/language_system.h"

// SCENARIO_LOCALE_DIR: the installed catalogs' folder relative to the
// installed executables' (e.g. "../share/locale"), given by the build.
#ifndef SCENARIO_LOCALE_DIR
#define SCENARIO_LOCALE_DIR "../share/locale"
#endif

namespace scen {
namespace {

constexpr const char* domain = "scenario";

bool starts_with_language(std::string_view setting, std::string_view code) {
  return setting.starts_with(code) && (setting.size() == code.size() || setting[code.size()] == '_' ||
                                       setting[code.size()] == '.' || setting[code.size()] == '@');
}

std::string_view setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

// The folder holding it/LC_MESSAGES/scenario.mo, installed or in the build.
std::filesystem::path catalogs_folder() {
  const std::filesystem::path here = program_folder();
  for (const char* relative : {SCENARIO_LOCALE_DIR, "../locale"}) {
    const std::filesystem::path folder = (here / relative).lexically_normal();
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / "it" / "LC_MESSAGES" / "scenario.mo", ec)) return folder;
  }
  return {};
}

// Makes gettext find the Italian catalog: the messages' category from the
// user's settings (or C.UTF-8 where they name no installed locale, since
// gettext ignores LANGUAGE in the C locale) and LANGUAGE naming Italian.
// Only LC_MESSAGES is set: the numbers' category stays C, so "35.5" reads
// as it always did. False when gettext cannot be used.
bool gettext_ready() {
  static const bool ready = [] {
    const std::filesystem::path folder = catalogs_folder();
    if (folder.empty()) return false;
    const char* name = std::setlocale(LC_MESSAGES, "");
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
      name = std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    if (name == nullptr) return false;
    if (::setenv("LANGUAGE", "it", 1) != 0) return false;
    return ::bindtextdomain(domain, folder.c_str()) != nullptr && ::bind_textdomain_codeset(domain, "UTF-8") != nullptr;
  }();
  return ready;
}

}  // namespace

// As gettext reads the settings: LANGUAGE (a list, ignored when the locale
// is C), then the first of LC_ALL, LC_MESSAGES and LANG that is set. The
// first entry naming a language we have decides.
language language_of_user() {
  std::string_view locale = setting("LC_ALL");
  if (locale.empty()) locale = setting("LC_MESSAGES");
  if (locale.empty()) locale = setting("LANG");
  if (!locale.empty() && locale != "C" && locale != "POSIX") {
    std::string_view list = setting("LANGUAGE");
    while (!list.empty()) {
      const std::string_view entry = list.substr(0, list.find(':'));
      if (starts_with_language(entry, "it")) return language::italian;
      if (starts_with_language(entry, "en")) return language::english;
      list.remove_prefix(entry.size() == list.size() ? list.size() : entry.size() + 1);
    }
  }
  return starts_with_language(locale, "it") ? language::italian : language::english;
}

const char* italian_translation(const char* english) {
  if (!gettext_ready()) return compiled_in_italian().find(english);
  const char* found = ::dgettext(domain, english);
  return found == english ? nullptr : found;
}

const char* italian_plural_translation(const char* singular, const char* plural, std::uint64_t count) {
  if (!gettext_ready()) return compiled_in_italian().find_plural(singular, count);
  const auto n = static_cast<unsigned long>(count);
  const char* found = ::dngettext(domain, singular, plural, n);
  return found == singular || found == plural ? nullptr : found;
}

}  // namespace scen
