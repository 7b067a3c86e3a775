#include <string>
#include <system_error>

#include "platform/folder.h"

// SCENARIO_MODULE_DIR: the installed modules' folder relative to the
// installed executables' (e.g. "../lib/scenario"), given by the build.
#ifndef SCENARIO_MODULE_DIR
#define SCENARIO_MODULE_DIR "."
#endif

namespace scen {

std::filesystem::path module_file(std::string_view file_name) {
  const std::filesystem::path here = program_folder();
  const std::filesystem::path name{std::string(file_name)};
  std::error_code ec;
  if (std::filesystem::exists(here / name, ec)) return here / name;
  return (here / SCENARIO_MODULE_DIR / name).lexically_normal();
}

}  // namespace scen
