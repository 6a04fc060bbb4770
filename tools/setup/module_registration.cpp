/*
 * Finds the plug-in modules of a folder and runs each one's own registration entry point.
 * ListModules returns the full paths of the .so files in name order, or an empty list when the
 * folder cannot be opened. RegisterModule loads one path, looks up DllRegisterServer or
 * DllUnregisterServer, calls it, and reports the outcome in a ModuleResult.
 */
#include "tools/setup/module_registration.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "platform/com/activation.h"

namespace velmora::setup {

std::vector<std::string> ListModules(const std::string& folder) {
  std::vector<std::string> modules;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return modules;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 3 && name.ends_with(".so")) modules.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  std::sort(modules.begin(), modules.end());
  return modules;
}

ModuleResult RegisterModule(const std::string& path, bool unregister) {
  ModuleResult result{path, false, {}};
  const char* symbol = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  void* address = nullptr;
  if (com::FAILED(com::LoadModuleSymbol(path, symbol, &address, &result.message))) return result;
  const com::HRESULT hr = reinterpret_cast<com::DllRegisterServerFn>(address)();
  if (com::FAILED(hr)) {
    char text[64];
    // The HRESULT is printed as eight hex digits; a code of 5 would show as 0x00000005.
    std::snprintf(text, sizeof text, "%s failed with 0x%08X", symbol, static_cast<unsigned>(hr));
    result.message = text;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace velmora::setup
