#pragma once
// Where the build put the programs and modules that integration tests run.

#include <string>

namespace velmora::testing {

std::string BuildDir();                          // VELMORA_BUILD_DIR, or the configured build folder
std::string ProgramPath(const std::string& name);  // <build>/bin/<name>
std::string ModulePath(const std::string& file);   // <build>/lib/<file>

}  // namespace velmora::testing
