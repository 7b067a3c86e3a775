// Writes one of the texts made from the command table at build time: the
// manual page (in English, or in Italian for "man-it") or a shell's
// completion script (see commands/man_page.h and commands/completion.h),
// into the file its second argument names.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "commands/completion.h"
#include "commands/man_page.h"
#include "platform/language.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: scenario-tool-generate man|man-it|bash|zsh|powershell FILE\n";
    return 2;
  }
  const std::string_view kind = argv[1];
  std::string text;
  scen::set_language(scen::language::english);
  if (kind == "man") {
    text = scen::tool::man_page();
  } else if (kind == "man-it") {
    // man reads a page in a language's folder in that language's old code
    // page unless the page says otherwise on its first line.
    scen::set_language(scen::language::italian);
    text = "'\\\" -*- coding: UTF-8 -*-\n" + scen::tool::man_page();
  } else if (kind == "bash") {
    text = scen::tool::completion_bash();
  } else if (kind == "zsh") {
    text = scen::tool::completion_zsh();
  } else if (kind == "powershell") {
    text = scen::tool::completion_powershell();
  } else {
    std::cerr << "scenario-tool-generate: unknown kind \"" << kind << "\"\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  return out.good() ? 0 : 1;
}
