#pragma once
// What the Setup page keeps between runs, under the console key in the console's settings file:
// the saved password (value "Password", Base64 in lines of 76 characters) and the saved
// connections (values Setup1, Setup2, ... of the sub-key "Setup": host, port, and ",*" after the
// selected one).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/hive.h"

namespace velmora::tessaly {

struct SavedConnection {
  std::string host;
  std::string port;  // as typed
  bool operator==(const SavedConnection&) const = default;
};

struct SetupSettings {
  std::string password;
  std::vector<SavedConnection> connections;  // in stored order
  int selected = -1;                         // index into connections
};

// The Base64 form that is stored; nullopt when it would not fit the stored field (passwords of
// more than 93 bytes).
std::optional<std::string> EncodeSavedPassword(std::string_view password);
// The password of a stored value: characters outside the alphabet are skipped; a value too long
// for its field gives an empty password; the password ends at its first zero byte.
std::string DecodeSavedPassword(std::string_view stored);

// Reads the settings, creating the keys when missing.
SetupSettings ReadSetupSettings(registry::Hive& hive);
// Stores the connections (in the combo's order) and the selection; the stored password stays as
// it is.
void WriteSavedConnections(registry::Hive& hive, const std::vector<SavedConnection>& connections, int selected);
// The connections as WriteSavedConnections stores them; the password is stored when
// `savePassword` is set and it fits (an oversized one keeps the stored value), and removed when
// `savePassword` is not set.
void WriteSetupSettings(registry::Hive& hive, const std::vector<SavedConnection>& connections, int selected,
                        bool savePassword, std::string_view password);

}  // namespace velmora::tessaly
