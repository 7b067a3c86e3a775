// A test's messages in one language, back to English when the test ends:
// the language is the process's, shared by every test in it.
#pragma once

#include "platform/language.h"

namespace scen::test {

class language_choice {
 public:
  explicit language_choice(language l) { set_language(l); }
  ~language_choice() { set_language(language::english); }
  language_choice(const language_choice&) = delete;
  language_choice& operator=(const language_choice&) = delete;
};

}  // namespace scen::test
