#pragma once
// The plug-ins on offer, per kind: string values component1, component2, ... under a registry
// key of the local machine, each naming one class by its ProgID. The service lists its worker
// classes under its key, the console its view classes under the console's key.

#include <string>
#include <string_view>
#include <vector>

namespace velmora::plugins {

// The three kinds of plug-in: each names its list's key below the service's and the console's
// key, and the kind of an entry in the installation's lists.
inline constexpr std::string_view kSourceKind = "Source";
inline constexpr std::string_view kUpdateKind = "Update";
inline constexpr std::string_view kNotificationKind = "Notification";
inline constexpr std::string_view kPluginKinds[] = {kSourceKind, kUpdateKind, kNotificationKind};

// The ProgIDs of the key's list in order. The list ends at the first number whose value is
// missing, is not a string or is longer than 127 characters; a missing key lists nothing.
std::vector<std::string> ReadComponentList(std::string_view keyPath);

}  // namespace velmora::plugins
