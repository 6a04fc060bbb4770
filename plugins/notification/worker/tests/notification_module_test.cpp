// Notification.so as the installation registers it and the service finds it: its classes by
// ProgID and by plug-in id through the component list that ships with it.

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/persist/atomic_file.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/notification/notification_classes.h"
#include "service/engine/binding/plugin_binding.h"
#include "testsupport/build_paths.h"
#include "testsupport/temp_root.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"

namespace velmora::notification {
namespace {

class NotificationModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto registered = setup::RegisterModule(velmora::testing::ModulePath("Notification.so"));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  velmora::testing::TempMachineRoot root;
};

struct WorkerCase {
  const char* progId;
  com::Guid clsid;
  int32_t id;
};

class NotificationWorkers : public NotificationModule, public ::testing::WithParamInterface<WorkerCase> {};

TEST_P(NotificationWorkers, AreCreatedByProgIdAndAnswerTheirId) {
  for (const std::string& progId : {std::string(GetParam().progId), std::string(GetParam().progId) + ".1"}) {
    com::Guid clsid;
    ASSERT_EQ(com::CLSIDFromProgID(progId, &clsid), com::S_OK) << progId;
    EXPECT_EQ(clsid, GetParam().clsid) << progId;
  }
  com::ComPtr<plugins::INotif> worker;
  ASSERT_EQ(com::CreateInstance(GetParam().clsid, worker), com::S_OK);
  int32_t id = 0;
  EXPECT_EQ(worker->GetID(&id), com::S_OK);
  EXPECT_EQ(id, GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationWorkers,
                         ::testing::Values(WorkerCase{kSmtpProgId, kSmtpClsid, 1},
                                           WorkerCase{kCmdObjProgId, kCmdObjClsid, 2},
                                           WorkerCase{kVbsObjProgId, kVbsObjClsid, 3}),
                         [](const auto& tc) { return std::to_string(tc.param.id); });

TEST_F(NotificationModule, EachWorkerAnswersItsOwnDefaultInterface) {
  com::ComPtr<plugins::ISMTP> smtp;
  ASSERT_EQ(com::CreateInstance(kSmtpClsid, smtp), com::S_OK);
  com::ComPtr<ICMDObj> notCmd;
  EXPECT_EQ(smtp.As(notCmd), com::E_NOINTERFACE);
  com::ComPtr<ICMDObj> cmd;
  EXPECT_EQ(com::CreateInstance(kCmdObjClsid, cmd), com::S_OK);
  com::ComPtr<IVBSObj> vbs;
  EXPECT_EQ(com::CreateInstance(kVbsObjClsid, vbs), com::S_OK);
}

TEST_F(NotificationModule, ItsComponentListOffersTheWorkersInPluginIdOrder) {
  const auto text = persist::ReadTextFile(NOTIFICATION_COMPONENT_LIST);
  ASSERT_TRUE(text);
  std::vector<setup::ComponentEntry> entries;
  std::string error;
  ASSERT_TRUE(setup::ParseComponentList(*text, entries, error)) << error;
  std::vector<std::string> skipped;
  ASSERT_TRUE(setup::WriteComponentLists(entries, skipped, error)) << error;
  // The views are not in this module.
  EXPECT_EQ(skipped, (std::vector<std::string>{"Notification.SMTPView", "Notification.CMDView",
                                               "Notification.VBSView"}));

  EXPECT_EQ(engine::FindPluginClass(9, 3), kVbsObjClsid);
  EXPECT_EQ(engine::FindPluginClass(9, 1), kSmtpClsid);
  EXPECT_EQ(engine::FindPluginClass(9, 2), kCmdObjClsid);
}

}  // namespace
}  // namespace velmora::notification
