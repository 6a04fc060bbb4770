// Notification.so as the installation registers it and the service finds it: its classes by
// ProgID and by plug-in id through the component list that ships with it.

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/notification/notification_classes.h"
#include "service/engine/binding/plugin_binding.h"
#include "testsupport/module_checks.h"

namespace velmora::notification {
namespace {

using velmora::testing::WorkerCase;

// Each test in this fixture runs against Notification.so through RegisteredModule.
class NotificationModule : public velmora::testing::RegisteredModule {
 protected:
  NotificationModule() : RegisteredModule("Notification.so") {}
};

class NotificationWorkers : public NotificationModule, public ::testing::WithParamInterface<WorkerCase> {};

// Each worker is created from its ProgID and must answer GetID with the plug-in id of its row.
TEST_P(NotificationWorkers, AreCreatedByProgIdAndAnswerTheirId) {
  velmora::testing::ExpectCreatedByProgIdAndAnswersItsId<plugins::INotif>(GetParam());
}

// Test names are the plug-in ids 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Table, NotificationWorkers,
                         ::testing::Values(WorkerCase{kSmtpProgId, kSmtpClsid, 1},
                                           WorkerCase{kCmdObjProgId, kCmdObjClsid, 2},
                                           WorkerCase{kVbsObjProgId, kVbsObjClsid, 3}),
                         [](const auto& tc) { return std::to_string(tc.param.id); });

TEST_F(NotificationModule, EachWorkerAnswersItsOwnDefaultInterface) {
  com::ComPtr<plugins::ISMTP> smtp;
  ASSERT_EQ(com::CreateInstance(kSmtpClsid, smtp), com::S_OK);
  com::ComPtr<ICMDObj> notCmd;
  // The SMTP worker must refuse ICMDObj, which shows the workers do not share a default interface.
  EXPECT_EQ(smtp.As(notCmd), com::E_NOINTERFACE);
  com::ComPtr<ICMDObj> cmd;
  EXPECT_EQ(com::CreateInstance(kCmdObjClsid, cmd), com::S_OK);
  com::ComPtr<IVBSObj> vbs;
  EXPECT_EQ(com::CreateInstance(kVbsObjClsid, vbs), com::S_OK);
}

TEST_F(NotificationModule, ItsComponentListOffersTheWorkersInPluginIdOrder) {
  std::vector<std::string> skipped;
  // A fatal failure while writing the shipped component list stops the test; entries whose class
  // is not in this module are collected in skipped.
  ASSERT_NO_FATAL_FAILURE(velmora::testing::WriteComponentListsFrom(NOTIFICATION_COMPONENT_LIST, skipped));
  // The views are not in this module.
  EXPECT_EQ(skipped, (std::vector<std::string>{"Notification.SMTPView", "Notification.CMDView",
                                               "Notification.VBSView"}));

  // Each plug-in id of the notification list must resolve to its worker's class; ids are asked out
  // of order, so the result cannot depend on the order of asking.
  EXPECT_EQ(engine::FindPluginClass(records::ListType::kNotification, 3), kVbsObjClsid);
  EXPECT_EQ(engine::FindPluginClass(records::ListType::kNotification, 1), kSmtpClsid);
  EXPECT_EQ(engine::FindPluginClass(records::ListType::kNotification, 2), kCmdObjClsid);
}

}  // namespace
}  // namespace velmora::notification
