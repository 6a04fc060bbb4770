#include "platform/com/activation.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/registry/registry.h"
#include "platform/registry/registry_memo.h"
#include "platform/stop/stop_signal.h"

namespace velmora::com {

namespace {

using registry::HiveId;
using registry::Key;

std::mutex& ModulesMutex() {
  static std::mutex m;
  return m;
}

struct LoadedModule {
  void* handle = nullptr;
  // Class objects handed out from it; looked at by FreeUnusedModules.
  std::shared_ptr<std::atomic<uint64_t>> activations = std::make_shared<std::atomic<uint64_t>>(0);
  uint64_t activationsSeen = 0;
  bool unusedAtLastLook = false;
};

std::map<std::string, LoadedModule>& LoadedModules() {
  static std::map<std::string, LoadedModule> modules;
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

namespace {

// InprocServerPath, also saying why there is none.
HRESULT FindInprocServer(const Guid& clsid, std::string& path, std::string& error) {
  Key key;
  const registry::Status opened =
      Key::Open(HiveId::ClassesRoot, "CLSID\\" + clsid.ToString() + "\\InprocServer32", key);
  if (!opened.ok()) {
    error = opened.code() == registry::Status::Code::NotFound ? "the class " + clsid.ToString() + " is not registered"
                                                              : opened.message();
    return REGDB_E_CLASSNOTREG;
  }
  if (!key.GetString("", path).ok() || path.empty()) {
    error = "the class " + clsid.ToString() + " names no module";
    return REGDB_E_CLASSNOTREG;
  }
  return S_OK;
}

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

}  // namespace

HRESULT InprocServerPath(const Guid& clsid, std::string* path) {
  if (!path) return E_POINTER;
  std::string error;
  return FindInprocServer(clsid, *path, error);
}

namespace {

// LoadModuleSymbol, also giving the module's activation counter when `activations` is set.
HRESULT LoadSymbol(const std::string& modulePath, const char* symbol, void** address, std::string* error,
                   std::shared_ptr<std::atomic<uint64_t>>* activations) {
  *address = nullptr;
  std::lock_guard<std::mutex> lock(ModulesMutex());
  auto& modules = LoadedModules();
  auto it = modules.find(modulePath);
  if (it == modules.end()) {
    void* handle = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      if (error) {
        const char* why = ::dlerror();
        *error = why ? why : "cannot load " + modulePath;
      }
      return CO_E_DLLNOTFOUND;
    }
    it = modules.emplace(modulePath, LoadedModule{}).first;
    it->second.handle = handle;
    // The module's waits end with the host's stop signal.
    if (void* adopt = ::dlsym(handle, "DllAdoptStopSignal"))
      reinterpret_cast<DllAdoptStopSignalFn>(adopt)(stop::StopFd());
  }
  if (activations) *activations = it->second.activations;
  ::dlerror();
  *address = ::dlsym(it->second.handle, symbol);
  if (!*address) {
    if (error) *error = std::string("no ") + symbol + " in " + modulePath;
    return CO_E_ERRORINDLL;
  }
  return S_OK;
}

}  // namespace

HRESULT LoadModuleSymbol(const std::string& modulePath, const char* symbol, void** address,
                         std::string* error) {
  return LoadSymbol(modulePath, symbol, address, error, nullptr);
}

namespace {

// The DllGetClassObject of a class, or why it has none, as the registry says.
struct ClassEntry {
  HRESULT found = S_OK;
  std::string error;  // why, when `found` is a failure
  DllGetClassObjectFn getClassObject = nullptr;
  std::shared_ptr<std::atomic<uint64_t>> activations;  // its module's
};

// Every class looked up, kept until the registry changes: a class is looked up in the registry
// once, not at every creation.
class ClassEntries {
 public:
  ClassEntry Find(const Guid& clsid) {
    uint64_t count = 0;
    // Counted under the memo's lock, so FreeUnusedModules sees the activation before it looks.
    if (auto kept = memo_.Find(clsid, count, Counted)) return *kept;
    ClassEntry entry;
    std::string path;
    entry.found = FindInprocServer(clsid, path, entry.error);
    // A module that cannot be loaded is tried again next time; an unregistered class is known
    // not to be there until the registry changes.
    if (SUCCEEDED(entry.found)) {
      void* symbol = nullptr;
      entry.found = LoadSymbol(path, "DllGetClassObject", &symbol, &entry.error, &entry.activations);
      if (FAILED(entry.found)) return entry;
      entry.getClassObject = reinterpret_cast<DllGetClassObjectFn>(symbol);
    }
    memo_.Keep(clsid, entry, count);
    Counted(entry);
    return entry;
  }

  // Runs `fn` while no class is handed out; forgets every class when it answers true (the
  // modules they were in may be gone).
  template <typename Fn>
  void ForgetIf(Fn&& fn) {
    memo_.ForgetIf(std::forward<Fn>(fn));
  }

 private:
  static void Counted(const ClassEntry& entry) {
    if (entry.activations) ++*entry.activations;
  }

  registry::RegistryMemo<Guid, ClassEntry> memo_;
};

ClassEntries& Classes() {
  static ClassEntries classes;
  return classes;
}

}  // namespace

HRESULT CoGetClassObject(const Guid& clsid, const Guid& iid, void** out, std::string* error) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const ClassEntry entry = Classes().Find(clsid);
  if (FAILED(entry.found)) {
    if (error) *error = entry.error;
    return entry.found;
  }
  const HRESULT hr = entry.getClassObject(clsid, iid, out);
  if (FAILED(hr) && error) {
    *error = "the module registered for " + clsid.ToString() + " does not make it (" + HresultText(hr) + ")";
  }
  return hr;
}

size_t FreeUnusedModules() {
  size_t freed = 0;
  std::lock_guard<std::mutex> lock(ModulesMutex());
  Classes().ForgetIf([&] {
    auto& modules = LoadedModules();
    for (auto it = modules.begin(); it != modules.end();) {
      LoadedModule& module = it->second;
      auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(module.handle, "DllCanUnloadNow"));
      const uint64_t activations = module.activations->load();
      const bool unused = canUnloadNow && canUnloadNow() == S_OK;
      const bool untouched = module.unusedAtLastLook && activations == module.activationsSeen;
      module.unusedAtLastLook = unused;
      module.activationsSeen = activations;
      if (unused && untouched && ::dlclose(module.handle) == 0) {
        it = modules.erase(it);
        ++freed;
      } else {
        ++it;
      }
    }
    return freed > 0;  // the classes of the modules unloaded are forgotten
  });
  return freed;
}

HRESULT CoCreateInstance(const Guid& clsid, const Guid& iid, void** out, std::string* error) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, IClassFactory::kIid, factory.PutVoid(), error);
  if (FAILED(hr)) return hr;
  if (!factory) hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, iid, out);
  if (FAILED(hr)) {
    *out = nullptr;
    if (error) *error = "the class " + clsid.ToString() + " made no object (" + HresultText(hr) + ")";
  }
  return hr;
}

}  // namespace velmora::com
