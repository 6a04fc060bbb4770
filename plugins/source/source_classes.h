#pragma once
// The Source plug-in library's identifiers: its application id, the class ids and ProgIDs of its
// three workers and three views, and the ids of their default interfaces. The worker module
// (Source.so), the view module and the tests all take them from here.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::source {

inline constexpr const char* kLibraryName = "Source";
inline constexpr com::Guid kSourceAppId = com::Guid::Literal("{72F3AE55-876E-460A-8FFA-D778BFFD4C45}");

// Workers, driven by the service through IIPSource.
inline constexpr com::Guid kRemoteObjClsid = com::Guid::Literal("{D7CA8206-1889-4B24-A441-0ED17180D395}");
inline constexpr com::Guid kLocalObjClsid = com::Guid::Literal("{04E44B98-2602-42BD-8DB8-084161290A94}");
inline constexpr com::Guid kSnmpObjClsid = com::Guid::Literal("{68328E61-00DF-45D6-BFDF-59DC0A8588E7}");
inline constexpr const char* kRemoteObjProgId = "Source.RemoteObj";
inline constexpr const char* kLocalObjProgId = "Source.LocalObj";
inline constexpr const char* kSnmpObjProgId = "Source.SNMPObj";

// Views, hosted by the console through IGView.
inline constexpr com::Guid kRemoteClsid = com::Guid::Literal("{03AE2557-9EC3-445B-AD8C-0DB56BBC0AC8}");
inline constexpr com::Guid kLocalClsid = com::Guid::Literal("{923152C1-4362-4658-89D3-E621C78C761D}");
inline constexpr com::Guid kSnmpViewClsid = com::Guid::Literal("{D78F2E71-7610-48C8-AABA-0B5866CEC790}");
inline constexpr const char* kRemoteProgId = "Source.Remote";
inline constexpr const char* kLocalProgId = "Source.Local";
inline constexpr const char* kSnmpViewProgId = "Source.SNMPView";

// The views' default interfaces (each with the one property HWND).
inline constexpr com::Guid kIRemoteIid = com::Guid::Literal("{CB651AAE-115B-4FA0-89BF-591BFE68B1F8}");
inline constexpr com::Guid kILocalIid = com::Guid::Literal("{2DA3C05F-18D2-4AB2-A7D1-7407693FA98A}");
inline constexpr com::Guid kISnmpViewIid = com::Guid::Literal("{5DC2F15C-1965-486D-AFAE-37639F70AE53}");

// The workers' default interfaces, which have no members of their own.
struct IRemoteObj : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{629A4855-C7F6-438E-9FB4-2CD8727AA38C}");

 protected:
  ~IRemoteObj() = default;
};

struct ILocalObj : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{348E0DD8-124B-4E82-B097-7C3B8979CB3E}");

 protected:
  ~ILocalObj() = default;
};

struct ISNMPObj : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{DC47AC98-6C50-4A0A-BBAD-9D7306AC8F7A}");

 protected:
  ~ISNMPObj() = default;
};

}  // namespace velmora::source
