/*
 * Finds the per-user settings path and reads and writes that file as a registry hive. Loading
 * falls back to an empty hive on any failure. Saving creates the folder first, then replaces the
 * file atomically with owner-only modes.
 */
#include "console/setup/console_settings_file.h"

#include <cstdlib>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"

namespace velmora::tessaly {

std::string ConsoleSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // Only an absolute XDG_CONFIG_HOME counts. A relative or empty one falls back to $HOME/.config,
  // and to /tmp/.config when HOME is unset or empty.
  if (config && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = machine::JoinPath(home && *home ? home : "/tmp", ".config");
  }
  return machine::JoinPath(machine::JoinPath(folder, "velmora"), "tessaly.reg");
}

registry::Hive LoadConsoleSettings(const std::string& path) {
  registry::Hive hive;
  const auto text = persist::ReadTextFile(path);
  std::string error;
  // A parse error also yields an empty hive, so keys parsed before the error are dropped.
  if (!text || !registry::Hive::Parse(*text, hive, error)) return registry::Hive();
  return hive;
}

bool SaveConsoleSettings(const std::string& path, const registry::Hive& hive) {
  const size_t slash = path.rfind('/');
  // A path with no slash, or whose only slash is the first character, has no folder to create.
  if (slash != std::string::npos && slash > 0 && !machine::EnsureFolder(path.substr(0, slash), 0700)) {
    return false;
  }
  return persist::WriteFileAtomic(path, hive.Serialise("Tessaly, the Velmora console: settings of this user"),
                                  0600);
}

}  // namespace velmora::tessaly
