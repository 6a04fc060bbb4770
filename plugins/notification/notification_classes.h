#pragma once
// The Notification plug-in library's identifiers: its application id, the class ids and ProgIDs
// of its three workers and three views, and the ids of their default interfaces. The worker
// module (Notification.so), the view module and the tests all take them from here. The e-mail
// worker's default interface, ISMTP, is in plugins/common/plugin_interfaces.h.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::notification {

inline constexpr const char* kLibraryName = "Notification";
inline constexpr com::Guid kNotificationAppId = com::Guid::Literal("{0C74DE92-943A-4425-B749-916F88B3981F}");

// Workers, driven by the service through INotif.
inline constexpr com::Guid kSmtpClsid = com::Guid::Literal("{68A922AD-1FCD-4EF7-8F75-DA4A7D02E73B}");
inline constexpr com::Guid kCmdObjClsid = com::Guid::Literal("{1CBC43D8-705E-4B17-88A8-9DF6AF8ABA5F}");
inline constexpr com::Guid kVbsObjClsid = com::Guid::Literal("{0B98FE7C-2AFA-4D63-91E8-D00D2577E75F}");
inline constexpr const char* kSmtpProgId = "Notification.SMTP";
inline constexpr const char* kCmdObjProgId = "Notification.CMDObj";
inline constexpr const char* kVbsObjProgId = "Notification.VBSObj";

// Views, hosted by the console through IGView.
inline constexpr com::Guid kSmtpViewClsid = com::Guid::Literal("{BD1950C2-9E5B-4300-A71A-E56B4792F485}");
inline constexpr com::Guid kCmdViewClsid = com::Guid::Literal("{F5D7EAA7-784B-4CDE-ACDC-DADB7C8A2571}");
inline constexpr com::Guid kVbsViewClsid = com::Guid::Literal("{78E787B8-0728-4A0D-B424-0C849D9B876C}");
inline constexpr const char* kSmtpViewProgId = "Notification.SMTPView";
inline constexpr const char* kCmdViewProgId = "Notification.CMDView";
inline constexpr const char* kVbsViewProgId = "Notification.VBSView";

// The views' default interfaces (each with the one property HWND).
inline constexpr com::Guid kISmtpViewIid = com::Guid::Literal("{82D73CF3-A468-4C82-876B-E7449CC4A8B2}");
inline constexpr com::Guid kICmdViewIid = com::Guid::Literal("{AB8AEAF0-142D-4AB5-9DBA-A1D653DD0F93}");
inline constexpr com::Guid kIVbsViewIid = com::Guid::Literal("{ED48AC00-F508-4410-88DF-B2A25D095C2D}");

// The command and script workers' default interfaces, which have no members of their own.
struct ICMDObj : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{46C97987-777F-4E9C-93FD-E0A5E4B320CD}");

 protected:
  ~ICMDObj() = default;
};

struct IVBSObj : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{A3B5EBA3-EC61-4EEC-9837-26D3B0B78B0A}");

 protected:
  ~IVBSObj() = default;
};

}  // namespace velmora::notification
