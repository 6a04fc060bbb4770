// Source.so as the installation registers it and the service finds it: its classes by ProgID and
// by plug-in id through the component list that ships with it.

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/persist/atomic_file.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/source/source_classes.h"
#include "service/engine/binding/plugin_binding.h"
#include "testsupport/build_paths.h"
#include "testsupport/temp_root.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"

namespace velmora::source {
namespace {

class SourceModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto registered = setup::RegisterModule(velmora::testing::ModulePath("Source.so"));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  velmora::testing::TempMachineRoot root;
};

struct WorkerCase {
  const char* progId;
  com::Guid clsid;
  int32_t id;
};

class SourceWorkers : public SourceModule, public ::testing::WithParamInterface<WorkerCase> {};

TEST_P(SourceWorkers, AreCreatedByProgIdAndAnswerTheirId) {
  for (const std::string& progId : {std::string(GetParam().progId), std::string(GetParam().progId) + ".1"}) {
    com::Guid clsid;
    ASSERT_EQ(com::CLSIDFromProgID(progId, &clsid), com::S_OK) << progId;
    EXPECT_EQ(clsid, GetParam().clsid) << progId;
  }
  com::ComPtr<plugins::IIPSource> worker;
  ASSERT_EQ(com::CreateInstance(GetParam().clsid, worker), com::S_OK);
  int32_t id = 0;
  EXPECT_EQ(worker->GetID(&id), com::S_OK);
  EXPECT_EQ(id, GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Table, SourceWorkers,
                         ::testing::Values(WorkerCase{kRemoteObjProgId, kRemoteObjClsid, 1},
                                           WorkerCase{kLocalObjProgId, kLocalObjClsid, 2},
                                           WorkerCase{kSnmpObjProgId, kSnmpObjClsid, 3}),
                         [](const auto& tc) { return std::to_string(tc.param.id); });

TEST_F(SourceModule, EachWorkerAnswersItsOwnDefaultInterface) {
  com::ComPtr<ILocalObj> local;
  ASSERT_EQ(com::CreateInstance(kLocalObjClsid, local), com::S_OK);
  com::ComPtr<ISNMPObj> notSnmp;
  EXPECT_EQ(local.As(notSnmp), com::E_NOINTERFACE);
  com::ComPtr<ISNMPObj> snmp;
  EXPECT_EQ(com::CreateInstance(kSnmpObjClsid, snmp), com::S_OK);
}

TEST_F(SourceModule, ItsComponentListOffersTheWorkersInPluginIdOrder) {
  const auto text = persist::ReadTextFile(SOURCE_COMPONENT_LIST);
  ASSERT_TRUE(text);
  std::vector<setup::ComponentEntry> entries;
  std::string error;
  ASSERT_TRUE(setup::ParseComponentList(*text, entries, error)) << error;
  std::vector<std::string> skipped;
  ASSERT_TRUE(setup::WriteComponentLists(entries, skipped, error)) << error;
  // The views are not in this module.
  EXPECT_EQ(skipped, (std::vector<std::string>{"Source.Remote", "Source.Local", "Source.SNMPView"}));

  EXPECT_EQ(engine::FindPluginClass(7, 2), kLocalObjClsid);
  EXPECT_EQ(engine::FindPluginClass(7, 3), kSnmpObjClsid);
  EXPECT_EQ(engine::FindPluginClass(7, 1), kRemoteObjClsid);
}

}  // namespace
}  // namespace velmora::source
