// Update.so as the installation registers it: every class it holds is created by its ProgID and
// answers its plug-in id, and the list file offers the thirteen providers in plug-in id order.
#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/update/update_classes.h"
#include "testsupport/build_paths.h"
#include "testsupport/temp_root.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"

namespace velmora::update {
namespace {

std::vector<setup::ComponentEntry> ListFileEntries() {
  const auto text = persist::ReadTextFile(UPDATE_COMPONENT_LIST);
  EXPECT_TRUE(text.has_value()) << UPDATE_COMPONENT_LIST;
  std::vector<setup::ComponentEntry> entries;
  std::string error;
  EXPECT_TRUE(setup::ParseComponentList(text.value_or(""), entries, error)) << error;
  return entries;
}

TEST(UpdateListFile, OffersTheWorkersAndViewsInPluginIdOrder) {
  std::vector<std::string> service, console;
  for (const auto& entry : ListFileEntries()) {
    EXPECT_EQ(entry.kind, "Update");
    (entry.side == "service" ? service : console).push_back(entry.progId);
  }
  ASSERT_EQ(service.size(), std::size(kProviderPairs));
  ASSERT_EQ(console.size(), std::size(kProviderPairs));
  for (size_t i = 0; i < std::size(kProviderPairs); ++i) {
    EXPECT_EQ(kProviderPairs[i].id, static_cast<int32_t>(i + 1));
    EXPECT_EQ(service[i], "Update." + std::string(kProviderPairs[i].worker));
    EXPECT_EQ(console[i], "Update." + std::string(kProviderPairs[i].view));
  }
}

TEST(UpdateModule, RegisteredWorkersAreListedInOrderAndAnswerTheirIds) {
  testing::TempMachineRoot root;
  const auto registered = setup::RegisterModule(testing::ModulePath("Update.so"));
  ASSERT_TRUE(registered.ok) << registered.message;
  std::vector<std::string> skipped;
  std::string error;
  ASSERT_TRUE(setup::WriteComponentLists(ListFileEntries(), skipped, error)) << error;

  // The service's list holds the registered workers, in plug-in id order and without gaps.
  registry::Key key;
  ASSERT_TRUE(
      registry::Key::Open(registry::HiveId::LocalMachine, std::string(setup::kServiceKey) + "\\Update", key).ok());
  int32_t expectedId = 1;
  for (int n = 1;; ++n) {
    std::string progId;
    if (!key.GetString("component" + std::to_string(n), progId).ok()) break;
    for (const std::string& name : {progId, progId + ".1"}) {
      com::Guid clsid;
      ASSERT_EQ(com::CLSIDFromProgID(name, &clsid), com::S_OK) << name;
      com::ComPtr<plugins::IIPUpdate> worker;
      ASSERT_EQ(com::CreateInstance(clsid, worker), com::S_OK) << name;
      int32_t id = 0;
      ASSERT_EQ(worker->GetID(&id), com::S_OK);
      EXPECT_EQ(id, expectedId) << name;
    }
    EXPECT_EQ(progId, "Update." + std::string(kProviderPairs[expectedId - 1].worker));
    ++expectedId;
  }
  EXPECT_EQ(expectedId - 1, 13) << "every worker of the list";
  // Views live in another module: none of them is registered by this one.
  for (const auto& pair : kProviderPairs) {
    com::Guid clsid;
    EXPECT_NE(com::CLSIDFromProgID("Update." + std::string(pair.view), &clsid), com::S_OK) << pair.view;
  }
}

}  // namespace
}  // namespace velmora::update
