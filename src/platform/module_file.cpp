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
  const std::filesystem::path installed = (here / SCENARIO_MODULE_DIR).lexically_normal();
  std::error_code ec;
  if (std::filesystem::exists(here / name, ec)) return here / name;
  // Missing from both: the place where a loader's complaint helps, the
  // installed folder when there is one (a broken install), else beside.
  if (std::filesystem::exists(installed / name, ec) || std::filesystem::is_directory(installed, ec)) {
    return installed / name;
  }
  return here / name;
}

}  // namespace scen
