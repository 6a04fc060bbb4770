// Source.so as the installation registers it and the service finds it: its classes by ProgID and
// by plug-in id through the component list that ships with it.

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/source/source_classes.h"
#include "service/engine/binding/plugin_binding.h"
#include "testsupport/module_checks.h"

namespace velmora::source {
namespace {

using velmora::testing::WorkerCase;

// The fixture registers Source.so, so the classes can be created through the registry as the
// service would create them.
class SourceModule : public velmora::testing::RegisteredModule {
 protected:
  SourceModule() : RegisteredModule("Source.so") {}
};

class SourceWorkers : public SourceModule, public ::testing::WithParamInterface<WorkerCase> {};

TEST_P(SourceWorkers, AreCreatedByProgIdAndAnswerTheirId) {
  velmora::testing::ExpectCreatedByProgIdAndAnswersItsId<plugins::IIPSource>(GetParam());
}

// The ids 1, 2 and 3 are the plug-in ids each worker must report. They also name the test
// instances.
INSTANTIATE_TEST_SUITE_P(Table, SourceWorkers,
                         ::testing::Values(WorkerCase{kRemoteObjProgId, kRemoteObjClsid, 1},
                                           WorkerCase{kLocalObjProgId, kLocalObjClsid, 2},
                                           WorkerCase{kSnmpObjProgId, kSnmpObjClsid, 3}),
                         [](const auto& tc) { return std::to_string(tc.param.id); });

// The local worker must refuse the SNMP interface, while the SNMP class hands it out on creation.
TEST_F(SourceModule, EachWorkerAnswersItsOwnDefaultInterface) {
  com::ComPtr<ILocalObj> local;
  ASSERT_EQ(com::CreateInstance(kLocalObjClsid, local), com::S_OK);
  com::ComPtr<ISNMPObj> notSnmp;
  EXPECT_EQ(local.As(notSnmp), com::E_NOINTERFACE);
  com::ComPtr<ISNMPObj> snmp;
  EXPECT_EQ(com::CreateInstance(kSnmpObjClsid, snmp), com::S_OK);
}

// The list names three views that this module does not hold, so they are skipped. Each plug-in id
// of the IP-detection list must resolve to its worker's class id.
TEST_F(SourceModule, ItsComponentListOffersTheWorkersInPluginIdOrder) {
  std::vector<std::string> skipped;
  ASSERT_NO_FATAL_FAILURE(velmora::testing::WriteComponentListsFrom(SOURCE_COMPONENT_LIST, skipped));
  // The views are not in this module.
  EXPECT_EQ(skipped, (std::vector<std::string>{"Source.Remote", "Source.Local", "Source.SNMPView"}));

  EXPECT_EQ(engine::FindPluginClass(records::ListType::kIpDetection, 2), kLocalObjClsid);
  EXPECT_EQ(engine::FindPluginClass(records::ListType::kIpDetection, 3), kSnmpObjClsid);
  EXPECT_EQ(engine::FindPluginClass(records::ListType::kIpDetection, 1), kRemoteObjClsid);
}

}  // namespace
}  // namespace velmora::source
