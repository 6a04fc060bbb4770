#pragma once
// The server side of activation: what a plug-in module describes about itself and the four
// entry points built from that description, plus the one by which the loader hands the module
// the host's stop signal. A module lists its classes once; registration,
// unregistration and the class factories all come from that list.
//
//   const velmora::com::ModuleInfo& Module() { static const ModuleInfo info{...}; return info; }
//   VELMORA_COM_MODULE(Module())

#include <span>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"
#include "platform/stop/stop_signal.h"

namespace velmora::com {

struct ClassInfo {
  Guid clsid;
  std::string_view className;  // "RemoteObj": ProgIDs are "<library>.<class>" and "<library>.<class>.1"
  bool isView = false;         // views also register the control entries
  HRESULT (*create)(const Guid& iid, void** out) = nullptr;
  int toolboxBitmapId = 0;     // views: the bitmap the control entries name (0: the library's first)
};

struct ModuleInfo {
  std::string_view libraryName;  // "Source"
  Guid typeLibId;
  Guid appId;
  std::span<const ClassInfo> classes;
};

HRESULT ModuleGetClassObject(const ModuleInfo& module, const Guid& clsid, const Guid& iid, void** out);
HRESULT ModuleRegister(const ModuleInfo& module, const std::string& modulePath);
HRESULT ModuleUnregister(const ModuleInfo& module, const std::string& modulePath);
HRESULT ModuleCanUnloadNow();
// The file of the module that contains `address`.
std::string ModulePathOf(const void* address);

// Values a registered view carries, as controls are registered.
inline constexpr std::string_view kViewMiscStatus = "131473";
inline constexpr int kViewToolboxBitmapId = 102;  // when a view names none

}  // namespace velmora::com

#define VELMORA_COM_EXPORT extern "C" __attribute__((visibility("default")))

#define VELMORA_COM_MODULE(moduleInfo)                                                           \
  VELMORA_COM_EXPORT velmora::com::HRESULT DllGetClassObject(                                    \
      const velmora::com::Guid& clsid, const velmora::com::Guid& iid, void** out) {              \
    return velmora::com::ComTry(                                                                 \
        [&] { return velmora::com::ModuleGetClassObject(moduleInfo, clsid, iid, out); });         \
  }                                                                                              \
  VELMORA_COM_EXPORT velmora::com::HRESULT DllRegisterServer() {                                 \
    return velmora::com::ComTry([] {                                                             \
      return velmora::com::ModuleRegister(                                                       \
          moduleInfo,                                                                            \
          velmora::com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));        \
    });                                                                                          \
  }                                                                                              \
  VELMORA_COM_EXPORT velmora::com::HRESULT DllUnregisterServer() {                               \
    return velmora::com::ComTry([] {                                                             \
      return velmora::com::ModuleUnregister(                                                     \
          moduleInfo,                                                                            \
          velmora::com::ModulePathOf(reinterpret_cast<const void*>(&DllUnregisterServer)));      \
    });                                                                                          \
  }                                                                                              \
  VELMORA_COM_EXPORT velmora::com::HRESULT DllCanUnloadNow() {                                   \
    return velmora::com::ModuleCanUnloadNow();                                                   \
  }                                                                                              \
  VELMORA_COM_EXPORT void DllAdoptStopSignal(int fd) { velmora::stop::AdoptStopFd(fd); }
