/*
 * Registers the built TestPlugins.so, parses the given component list and writes the service's
 * plug-in lists from it. Any failing step throws runtime_error with that step's message. The
 * skipped entries are collected but not looked at.
 */
#include <stdexcept>

#include "testsupport/build_paths.h"
#include "testsupport/plugins/test_plugins.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"

namespace velmora::testing {

void InstallTestPlugins(const std::string& componentList) {
  const auto registered = setup::RegisterModule(BuildDir() + "/test-modules/TestPlugins.so");
  if (!registered.ok) throw std::runtime_error("cannot register TestPlugins.so: " + registered.message);
  std::vector<setup::ComponentEntry> entries;
  std::string error;
  if (!setup::ParseComponentList(componentList, entries, error)) throw std::runtime_error(error);
  std::vector<std::string> skipped;
  if (!setup::WriteComponentLists(entries, skipped, error)) throw std::runtime_error(error);
}

}  // namespace velmora::testing
