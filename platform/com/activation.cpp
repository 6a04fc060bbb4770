/*
 * Resolves classes through the ClassesRoot hive and activates them in process. CoCreateInstance
 * gets a class factory through CoGetClassObject, which takes the class's module path from a memo
 * kept until the registry changes, loads the module with dlopen under ModulesMutex and calls its
 * DllGetClassObject. Loaded modules live in a map by path, each with activation counters that
 * FreeUnusedModules compares between its calls, so a module is closed only after two looks in a
 * row find it unused with no activation in between. A global counter moves with each call that
 * reaches a module's DllGetClassObject.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/registry/registry.h"
#include "platform/registry/registry_memo.h"
#include "platform/stop/stop_signal.h"

namespace velmora::com {

namespace {

using registry::HiveId;
using registry::Key;

// Built on first use, so no order of static initialisation matters.
std::mutex& ModulesMutex() {
  static std::mutex m;
  return m;
}

struct LoadedModule {
  void* handle = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;  // looked up at the module's first class
  // Class objects handed out from it; looked at by FreeUnusedModules.
  uint64_t activations = 0;
  // The activations as of the last FreeUnusedModules call; a different value now means the module
  // was used since.
  uint64_t activationsSeen = 0;
  // Whether the last call found the module unused; it is freed only when this and the current look
  // both say so.
  bool unusedAtLastLook = false;
};

// The modules loaded, by path; guarded by ModulesMutex.
std::map<std::string, LoadedModule>& LoadedModules() {
  static std::map<std::string, LoadedModule> modules;
  return modules;
}

// Atomic because ClassObjectsHandedOut reads it without ModulesMutex.
std::atomic<uint64_t> classObjectsHandedOut{0};

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progId, Guid* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GUID_NULL;
  // A backslash would make the ProgID name a nested key path, so it is refused before the registry
  // is opened; *clsid stays GUID_NULL on every failure.
  if (progId.empty() || progId.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
  Key key;
  if (!Key::Open(HiveId::ClassesRoot, std::string(progId) + "\\CLSID", key).ok()) return CO_E_CLASSSTRING;
  std::string text;
  // The key's default value (the empty name) holds the CLSID as text in braces.
  if (!key.GetString("", text).ok()) return CO_E_CLASSSTRING;
  const auto parsed = Guid::Parse(text);
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}

HRESULT ProgIDFromCLSID(const Guid& clsid, std::string* progId) {
  if (!progId) return E_POINTER;
  Key key;
  // The key path uses Guid::ToString's upper-case braced form.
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
    // A missing key means the class is not registered; any other failure passes on the registry's
    // own message.
    error = opened.code() == registry::Status::Code::NotFound ? "the class " + clsid.ToString() + " is not registered"
                                                              : opened.message();
    return REGDB_E_CLASSNOTREG;
  }
  // An empty default value counts as no module, like a missing one.
  if (!key.GetString("", path).ok() || path.empty()) {
    error = "the class " + clsid.ToString() + " names no module";
    return REGDB_E_CLASSNOTREG;
  }
  return S_OK;
}

std::string HresultText(HRESULT hr) {
  char text[16];
  // "0x", eight digits and the terminating NUL fit in the 16 bytes.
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

// The module at `modulePath`, loaded when it is not; null with `error` set when it cannot be.
// Call under ModulesMutex.
LoadedModule* LoadLocked(const std::string& modulePath, std::string* error) {
  auto& modules = LoadedModules();
  auto it = modules.find(modulePath);
  // Already loaded: the same handle is used, so a path is opened at most once while it is in the
  // map.
  if (it != modules.end()) return &it->second;
  // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
  // module's symbols out of other modules' lookups.
  void* handle = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* why = ::dlerror();
      *error = why ? why : "cannot load " + modulePath;
    }
    return nullptr;
  }
  LoadedModule& module = modules[modulePath];
  module.handle = handle;
  // The module's waits end with the host's stop signal.
  if (void* adopt = ::dlsym(handle, "DllAdoptStopSignal"))
    reinterpret_cast<DllAdoptStopSignalFn>(adopt)(stop::StopFd());
  return &module;
}

// What the registry says of a class: its module, or why it has none. Kept until the registry
// changes, whether or not the module stays loaded: a class is looked up in the registry once,
// not at every creation nor after its module was unloaded.
struct ClassRecord {
  HRESULT found = S_OK;
  std::string modulePath;
  std::string error;  // why, when `found` is a failure
};

std::shared_ptr<const ClassRecord> ClassRecordOf(const Guid& clsid) {
  // Failures are kept too, so an unregistered class is not looked up again until the registry
  // changes.
  static registry::RegistryMemo<Guid, std::shared_ptr<const ClassRecord>> classes;
  uint64_t count = 0;
  if (auto kept = classes.Find(clsid, count)) return *kept;
  auto record = std::make_shared<ClassRecord>();
  record->found = FindInprocServer(clsid, record->modulePath, record->error);
  classes.Keep(clsid, record, count);
  return record;
}

}  // namespace

HRESULT LoadModuleSymbol(const std::string& modulePath, const char* symbol, void** address,
                         std::string* error) {
  *address = nullptr;
  std::lock_guard<std::mutex> lock(ModulesMutex());
  LoadedModule* module = LoadLocked(modulePath, error);
  // A failed load leaves nothing in the map, so the next call tries dlopen again.
  if (!module) return CO_E_DLLNOTFOUND;
  ::dlerror();
  *address = ::dlsym(module->handle, symbol);
  // dlerror was cleared first so a stale message cannot linger; a null address counts as a missing
  // symbol.
  if (!*address) {
    if (error) *error = std::string("no ") + symbol + " in " + modulePath;
    return CO_E_ERRORINDLL;
  }
  return S_OK;
}

HRESULT CoGetClassObject(const Guid& clsid, const Guid& iid, void** out, std::string* error) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Shared ownership keeps the record valid even if the memo replaces it meanwhile.
  const std::shared_ptr<const ClassRecord> record = ClassRecordOf(clsid);
  if (FAILED(record->found)) {
    if (error) *error = record->error;
    return record->found;
  }
  DllGetClassObjectFn getClassObject = nullptr;
  {
    // A module that cannot be loaded is tried again at the next creation.
    std::lock_guard<std::mutex> lock(ModulesMutex());
    LoadedModule* module = LoadLocked(record->modulePath, error);
    if (!module) return CO_E_DLLNOTFOUND;
    // Looked up once per load and kept on the entry; a module reloaded after FreeUnusedModules
    // gets a fresh entry and looks it up again.
    if (!module->getClassObject) {
      module->getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(module->handle, "DllGetClassObject"));
      if (!module->getClassObject) {
        if (error) *error = "no DllGetClassObject in " + record->modulePath;
        return CO_E_ERRORINDLL;
      }
    }
    // Counted under the modules' lock, so FreeUnusedModules sees the activation before it looks.
    ++module->activations;
    ++classObjectsHandedOut;
    getClassObject = module->getClassObject;
  }
  // Called outside the lock, so a factory that itself activates classes does not deadlock on the
  // non-recursive ModulesMutex.
  const HRESULT hr = getClassObject(clsid, iid, out);
  if (FAILED(hr) && error) {
    *error = "the module registered for " + clsid.ToString() + " does not make it (" + HresultText(hr) + ")";
  }
  return hr;
}

uint64_t ClassObjectsHandedOut() { return classObjectsHandedOut.load(); }

size_t FreeUnusedModules(std::span<const Guid> keep, size_t* waiting) {
  // The kept classes' module paths are resolved before the lock is taken, keeping registry reads
  // out of it.
  std::set<std::string> kept;
  for (const Guid& clsid : keep) {
    const auto record = ClassRecordOf(clsid);
    if (SUCCEEDED(record->found)) kept.insert(record->modulePath);
  }
  size_t freed = 0;
  if (waiting) *waiting = 0;
  std::lock_guard<std::mutex> lock(ModulesMutex());
  auto& modules = LoadedModules();
  for (auto it = modules.begin(); it != modules.end();) {
    LoadedModule& module = it->second;
    // Looked up at every call; a module that exports no DllCanUnloadNow is never unused and stays
    // loaded.
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(module.handle, "DllCanUnloadNow"));
    const bool unused = !kept.contains(it->first) && canUnloadNow && canUnloadNow() == S_OK;
    // Example: one call finds a module unused and records its activations; the next unloads it
    // only if it is still unused and the count is unchanged. An activation in between makes this
    // false, and the wait starts again from the new look.
    const bool untouched = module.unusedAtLastLook && module.activations == module.activationsSeen;
    module.unusedAtLastLook = unused;
    module.activationsSeen = module.activations;
    // A failing dlclose keeps the entry, so the module is looked at again next time.
    if (unused && untouched && ::dlclose(module.handle) == 0) {
      it = modules.erase(it);
      ++freed;
    } else {
      // Counts modules unused now that stay loaded: found unused for the first time, used in
      // between, or whose dlclose failed.
      if (unused && waiting) ++*waiting;
      ++it;
    }
  }
  return freed;
}

HRESULT CoCreateInstance(const Guid& clsid, const Guid& iid, void** out, std::string* error) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, IClassFactory::kIid, factory.PutVoid(), error);
  if (FAILED(hr)) return hr;
  // A success with a null factory becomes E_UNEXPECTED rather than being dereferenced.
  if (!factory) hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, iid, out);
  // *out is nulled again in case CreateInstance wrote to it before failing.
  if (FAILED(hr)) {
    *out = nullptr;
    if (error) *error = "the class " + clsid.ToString() + " made no object (" + HresultText(hr) + ")";
  }
  return hr;
}

}  // namespace velmora::com
