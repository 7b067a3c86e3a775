// The shell completion scripts (bash, zsh, PowerShell), made from the
// command table (every command and option, what each value is) and the
// warnings' registry (the names -W and explain take), so that they never lag
// behind the command line. A small program writes them at build time
// (generate_main.cpp).
#pragma once

#include <string>

namespace scen::tool {

std::string completion_bash();

// The zsh function _scenario-tool, for a folder of $fpath.
std::string completion_zsh();

// A PowerShell script that registers the completion of scenario-tool and
// scenario-tool.exe (Register-ArgumentCompleter -Native), to dot-source from
// a profile.
std::string completion_powershell();

}  // namespace scen::tool
