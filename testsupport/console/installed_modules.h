#pragma once
// Plug-in modules installed under a test's machine root the way an installation does: the real
// velmora-setup over a folder of links to the build's modules and a folder of component lists.

#include <string>
#include <vector>

namespace velmora::testing {

// Installs the build's `modules` ("Source.so") with the component list files `lists` (paths)
// under the machine root at `rootPath`. Empty when it worked, else why not.
std::string InstallModules(const std::string& rootPath, const std::vector<std::string>& modules,
                           const std::vector<std::string>& lists);

}  // namespace velmora::testing
