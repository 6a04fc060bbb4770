/*
 * Builds paths into the build folder: VELMORA_BUILD_DIR when it is set and non-empty, else the
 * compiled-in default, followed by bin/ or lib/.
 */
#include "testsupport/build_paths.h"

#include <cstdlib>

namespace velmora::testing {

std::string BuildDir() {
  if (const char* env = std::getenv("VELMORA_BUILD_DIR"); env && *env) return env;
  return VELMORA_BUILD_DIR_DEFAULT;
}

std::string ProgramPath(const std::string& name) { return BuildDir() + "/bin/" + name; }
std::string ModulePath(const std::string& file) { return BuildDir() + "/lib/" + file; }

}  // namespace velmora::testing
