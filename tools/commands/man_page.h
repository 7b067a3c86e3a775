// The manual page scenario-tool(1), in roff, made from the command table
// (every command with its operands and options), the exit statuses' table
// and the variables the tool reads, so that it never lags behind the
// command line. A small program writes it at build time (generate_main.cpp).
#pragma once

#include <string>
#include <string_view>

namespace scen::tool {

// `docdir`: the folder the documents are installed into, named under FILES.
std::string man_page(std::string_view docdir);

// The same with the folder the build installs the documents into.
std::string man_page();

// The text as roff prints it literally: backslashes escaped, a line that
// would start with a dot or an apostrophe (a request) guarded, and every
// hyphen of a word that starts with one (an option: -o, --json, -Wno-NAME)
// made a minus sign.
std::string roff_escaped(std::string_view text);

}  // namespace scen::tool
