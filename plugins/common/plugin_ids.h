#pragma once
// Plug-in identifiers: the number GetID returns on a view and its worker alike, unique within
// its kind, and the only reference to its plug-in that an item stores. Also the type library
// identifiers of the five plug-in libraries and the update status values.

#include <cstdint>
#include <string_view>

#include "platform/com/guid.h"

namespace velmora::plugins {

enum IpSourceId : int32_t {
  kSourceRemote = 1,  // what-is-my-IP web page
  kSourceLocal = 2,   // local interface
  kSourceSnmp = 3,    // router over SNMP
};

enum NotifierId : int32_t {
  kNotifierSmtp = 1,
  kNotifierCommand = 2,
  kNotifierScript = 3,
};

enum UpdateProviderId : int32_t {
  // Update library
  kDynDnsCustom = 1, kDynDnsStatic, kDynDnsDynamic, kChangeIP, kRegFish, kEasyDns, kSitelutions,
  kDnsWidge, kConstanttime, kDnsPark, kZoneEdit, kDnsMadeEasy, kGeneric,
  // Brantix library
  kDynam = 14, kDynup, kDnsExit, kEuroDynDns, kWin2000, kGnuDIP2, kGenGnuDIP, kDipDNS, kDyFi,
  // Solvane library
  kBLRF = 23, kWWDNS, kDtDNS, kStaticCling, kDomain, kNoIP, kRimu, kOds,
};

// The class names of an update provider pair: the worker that the service drives and the view
// that the console hosts. ProgIDs are "<library>.<class>" and "<library>.<class>.1".
struct ProviderPair {
  int32_t id;
  std::string_view worker;
  std::string_view view;
};

// The 16-bit outcome of an update, as GetErrorStatus reports it and an account stores it.
enum UpdateStatus : int16_t {
  kStatusUnknown = 1,   // a fresh worker; a reply that was not recognised
  kStatusOk = 2,
  kStatusError = 3,     // no usable reply; the exchange failed
  kStatusCritical = 4,  // the provider refused; not updated again automatically
};

// "Unknown!", "OK!", "Error!", "Critical!"; empty for any other value.
std::string_view UpdateStatusWord(int32_t status);

inline constexpr com::Guid kSourceLibId = com::Guid::Literal("{24F1B483-CC6C-4C35-8202-3437EE002A5F}");
inline constexpr com::Guid kUpdateLibId = com::Guid::Literal("{DC27B223-FC9F-497F-8B1E-2068B6BFBE2B}");
inline constexpr com::Guid kBrantixLibId = com::Guid::Literal("{2F377B63-DF75-4B9A-A354-CB2F6F917C38}");
inline constexpr com::Guid kSolvaneLibId = com::Guid::Literal("{1EF2D0CC-F3D2-42DF-A162-90933EC16CD1}");
inline constexpr com::Guid kNotificationLibId = com::Guid::Literal("{8C38E3F1-3757-46AB-BBB7-35F555FFD1A7}");

}  // namespace velmora::plugins
