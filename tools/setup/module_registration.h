#pragma once
// Registers (or unregisters) every plug-in module of a folder by calling its own
// DllRegisterServer (DllUnregisterServer).

#include <string>
#include <vector>

namespace velmora::setup {

struct ModuleResult {
  std::string path;
  bool ok = false;
  std::string message;
};

// The "*.so" files of `folder`, sorted by name.
std::vector<std::string> ListModules(const std::string& folder);
ModuleResult RegisterModule(const std::string& path, bool unregister = false);

}  // namespace velmora::setup
