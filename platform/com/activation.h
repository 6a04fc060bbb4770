#pragma once
// Finding and creating classes by ProgID and CLSID through the registry's class entries, with
// in-process activation: the class's module is loaded and its exported DllGetClassObject asked
// for a class factory. A module stays loaded until the host frees the unused ones; what the
// registry says of a class is looked up once and kept until the registry changes, whether or not
// its module stays loaded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace velmora::com {

// ProgID -> CLSID (the ProgID's CLSID sub-key). CO_E_CLASSSTRING when the ProgID is unknown.
HRESULT CLSIDFromProgID(std::string_view progId, Guid* clsid);
// CLSID -> its versioned ProgID. REGDB_E_CLASSNOTREG when the class is not registered.
HRESULT ProgIDFromCLSID(const Guid& clsid, std::string* progId);
// The module registered for an in-process class.
HRESULT InprocServerPath(const Guid& clsid, std::string* path);

// The class factory (or other class object interface) of an in-process class. On failure
// `error`, when given, receives why: the class is not registered, the registry cannot be read,
// the module cannot be loaded or does not make the class.
HRESULT CoGetClassObject(const Guid& clsid, const Guid& iid, void** out, std::string* error = nullptr);
// Creates an object of an in-process class and returns its interface `iid`; `error` as above,
// or that the class refused to make the object.
HRESULT CoCreateInstance(const Guid& clsid, const Guid& iid, void** out, std::string* error = nullptr);

template <typename I>
HRESULT CreateInstance(const Guid& clsid, ComPtr<I>& out, std::string* error = nullptr) {
  return CoCreateInstance(clsid, I::kIid, out.PutVoid(), error);
}

// The signatures every module exports.
using DllGetClassObjectFn = HRESULT (*)(const Guid& clsid, const Guid& iid, void** out);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllAdoptStopSignalFn = void (*)(int);
using DllCanUnloadNowFn = HRESULT (*)();

// Loads a module (once while it stays loaded) and looks up one of its exports: CO_E_DLLNOTFOUND
// when the module cannot be loaded, CO_E_ERRORINDLL when it lacks the symbol; `error` says why.
HRESULT LoadModuleSymbol(const std::string& modulePath, const char* symbol, void** address,
                         std::string* error = nullptr);

// Unloads the modules that are unused now and were unused at the previous call, with no class
// object handed out from them in between: a module is unused when its DllCanUnloadNow says it
// holds no object and no lock, and it is not the module of a class in `keep`. A module used
// again is loaded again. The two calls must be far enough apart that a thread which released a
// module's last object has left the module's code (the service makes them a minute or more
// apart), or made while no thread uses any module. Only for a host that keeps no symbol it looked
// up itself in a module. Returns how many went; `waiting` (when given) is set to how many were
// found unused at this call and stay loaded until a later one.
size_t FreeUnusedModules(std::span<const Guid> keep = {}, size_t* waiting = nullptr);

// How many class objects have been handed out so far: a count that moves with every object
// created, for a host that wants to know whether it has been quiet.
uint64_t ClassObjectsHandedOut();

}  // namespace velmora::com
