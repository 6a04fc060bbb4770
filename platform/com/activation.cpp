#include "platform/com/activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/registry/registry.h"
#include "platform/stop/stop_signal.h"

namespace velmora::com {

namespace {

using registry::HiveId;
using registry::Key;

std::mutex& ModulesMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, void*>& LoadedModules() {
  static std::map<std::string, void*> modules;
  return modules;
}

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progId, Guid* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GUID_NULL;
  if (progId.empty() || progId.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
  Key key;
  if (!Key::Open(HiveId::ClassesRoot, std::string(progId) + "\\CLSID", key).ok()) return CO_E_CLASSSTRING;
  std::string text;
  if (!key.GetString("", text).ok()) return CO_E_CLASSSTRING;
  const auto parsed = Guid::Parse(text);
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}

HRESULT ProgIDFromCLSID(const Guid& clsid, std::string* progId) {
  if (!progId) return E_POINTER;
  Key key;
  if (!Key::Open(HiveId::ClassesRoot, "CLSID\\" + clsid.ToString() + "\\ProgID", key).ok())
    return REGDB_E_CLASSNOTREG;
  return key.GetString("", *progId).ok() ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT InprocServerPath(const Guid& clsid, std::string* path) {
  if (!path) return E_POINTER;
  Key key;
  if (!Key::Open(HiveId::ClassesRoot, "CLSID\\" + clsid.ToString() + "\\InprocServer32", key).ok())
    return REGDB_E_CLASSNOTREG;
  if (!key.GetString("", *path).ok() || path->empty()) return REGDB_E_CLASSNOTREG;
  return S_OK;
}

HRESULT LoadModuleSymbol(const std::string& modulePath, const char* symbol, void** address,
                         std::string* error) {
  *address = nullptr;
  std::lock_guard<std::mutex> lock(ModulesMutex());
  auto& modules = LoadedModules();
  void* handle = nullptr;
  if (auto it = modules.find(modulePath); it != modules.end()) {
    handle = it->second;
  } else {
    handle = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      if (error) {
        const char* why = ::dlerror();
        *error = why ? why : "cannot load " + modulePath;
      }
      return CO_E_DLLNOTFOUND;
    }
    modules.emplace(modulePath, handle);
    // The module's waits end with the host's stop signal.
    if (void* adopt = ::dlsym(handle, "DllAdoptStopSignal"))
      reinterpret_cast<DllAdoptStopSignalFn>(adopt)(stop::StopFd());
  }
  ::dlerror();
  *address = ::dlsym(handle, symbol);
  if (!*address) {
    if (error) *error = std::string("no ") + symbol + " in " + modulePath;
    return CO_E_ERRORINDLL;
  }
  return S_OK;
}

HRESULT CoGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string path;
  HRESULT hr = InprocServerPath(clsid, &path);
  if (FAILED(hr)) return hr;
  void* symbol = nullptr;
  hr = LoadModuleSymbol(path, "DllGetClassObject", &symbol);
  if (FAILED(hr)) return hr;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(symbol);
  return getClassObject(clsid, iid, out);
}

HRESULT CoCreateInstance(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, IClassFactory::kIid, factory.PutVoid());
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(nullptr, iid, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

}  // namespace velmora::com
