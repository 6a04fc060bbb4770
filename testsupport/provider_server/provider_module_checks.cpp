/*
 * Checks an update library's worker module against the list file that names its providers.
 * ExpectListFileOffersPairs only parses the list file and compares its service and console sides
 * with ProgIDs built from the library name and each pair. ExpectModuleListsItsWorkers first takes
 * the installation's steps, registering the module and writing the plug-in lists. It then reads
 * the Update key's numbered component values back, creates each listed worker by both its ProgIDs
 * and asks for its id. Both report through gtest macros, so they must run inside a test.
 */
#include "testsupport/provider_server/provider_module_checks.h"

#include <algorithm>

#include "platform/com/activation.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "plugins/common/plugin_interfaces.h"
#include "testsupport/build_paths.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"

namespace velmora::testing {

void ExpectListFileOffersPairs(const std::string& listFile, std::string_view library,
                               std::span<const plugins::ProviderPair> pairs) {
  std::vector<setup::ComponentEntry> entries;
  std::string error;
  const auto text = persist::ReadTextFile(listFile);
  // ASSERT returns from this void function at once, so an unreadable or unparsable list file stops
  // the check before any comparison.
  ASSERT_TRUE(text.has_value()) << listFile;
  ASSERT_TRUE(setup::ParseComponentList(*text, entries, error)) << error;
  std::vector<std::string> service, console, expectedService, expectedConsole;
  for (const auto& entry : entries) {
    // Every entry must be of the Update kind; any side other than "service" is counted as console.
    EXPECT_EQ(entry.kind, "Update");
    (entry.side == "service" ? service : console).push_back(entry.progId);
  }
  for (const auto& pair : pairs) {
    // ProgIDs are "<library>.<class>": library "Lib" and worker "Worker" give "Lib.Worker".
    expectedService.push_back(std::string(library) + "." + std::string(pair.worker));
    expectedConsole.push_back(std::string(library) + "." + std::string(pair.view));
  }
  EXPECT_EQ(service, expectedService);
  EXPECT_EQ(console, expectedConsole);
  // Both side lists are compared in the order of `pairs`, so that order must already be by id.
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
}

std::vector<int32_t> ExpectModuleListsItsWorkers(const std::string& module, const std::string& listFile,
                                                 std::string_view library,
                                                 std::span<const plugins::ProviderPair> pairs) {
  // The module is registered before the lists are written, as the installation does.
  const auto registered = setup::RegisterModule(ModulePath(module));
  EXPECT_TRUE(registered.ok) << registered.message;
  std::vector<setup::ComponentEntry> entries;
  std::string error;
  // A missing list file reads as empty text here, so the check goes on and fails later instead of
  // stopping.
  EXPECT_TRUE(setup::ParseComponentList(persist::ReadTextFile(listFile).value_or(""), entries, error)) << error;
  std::vector<std::string> skipped;
  EXPECT_TRUE(setup::WriteComponentLists(entries, skipped, error)) << error;

  const auto progId = [&](std::string_view className) { return std::string(library) + "." + std::string(className); };
  std::vector<std::string> expected;
  for (const auto& pair : pairs) {
    com::Guid clsid;
    // Only workers whose ProgID resolves after registration are expected in the list, in the order
    // of `pairs`.
    if (com::CLSIDFromProgID(progId(pair.worker), &clsid) == com::S_OK) expected.push_back(progId(pair.worker));
    // A view ProgID that resolves would mean the worker module registered a view class.
    EXPECT_NE(com::CLSIDFromProgID(progId(pair.view), &clsid), com::S_OK) << pair.view;
  }

  registry::Key key;
  EXPECT_TRUE(
      registry::Key::Open(registry::HiveId::LocalMachine, std::string(setup::kServiceKey) + "\\Update", key).ok());
  std::vector<std::string> listed;
  std::vector<int32_t> ids;
  // Values component1, component2 and so on are read until the first missing number, so a gap ends
  // the list.
  for (int n = 1;; ++n) {
    std::string name;
    if (!key.GetString("component" + std::to_string(n), name).ok()) break;
    listed.push_back(name);
    // Each listed name is checked twice, as is and with ".1" appended; both must create a worker
    // answering the pair's id.
    for (const std::string& each : {name, name + ".1"}) {
      com::Guid clsid;
      EXPECT_EQ(com::CLSIDFromProgID(each, &clsid), com::S_OK) << each;
      com::ComPtr<plugins::IIPUpdate> worker;
      // A worker that cannot be created adds a failure and skips the id check for that ProgID.
      if (com::CreateInstance(clsid, worker) != com::S_OK) {
        ADD_FAILURE() << each << " cannot be created";
        continue;
      }
      int32_t id = 0;
      EXPECT_EQ(worker->GetID(&id), com::S_OK);
      const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return progId(p.worker) == name; });
      EXPECT_TRUE(pair != pairs.end() && pair->id == id) << each << " answers " << id;
      // Only the plain name's id is kept, so each listed worker adds one id.
      if (each == name) ids.push_back(id);
    }
  }
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  return ids;
}

}  // namespace velmora::testing
