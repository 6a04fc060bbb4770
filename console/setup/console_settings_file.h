#pragma once
// The console's own settings: one file per user, in the registry's text form, holding the keys
// the console keeps under its registry key (saved connections, the saved password). The file
// is private to its user (0600 in a 0700 folder): it holds the saved password.

#include <string>

#include "platform/registry/hive.h"

namespace velmora::tessaly {

// $XDG_CONFIG_HOME/velmora/tessaly.reg, or ~/.config/velmora/tessaly.reg.
std::string ConsoleSettingsPath();

// The file's keys; empty when the file is missing or cannot be read.
registry::Hive LoadConsoleSettings(const std::string& path);
// Writes the whole file atomically; false when it cannot be written.
bool SaveConsoleSettings(const std::string& path, const registry::Hive& hive);

}  // namespace velmora::tessaly
