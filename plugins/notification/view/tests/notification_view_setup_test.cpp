// The installation step with the real modules: velmora-setup registers NotificationView.so
// beside Notification.so and lists its views under the console's key, where the console finds
// and creates them.

#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/view_module_test.h"

namespace velmora::notification {
namespace {

TEST(NotificationViewSetup, SetupListsTheViewsForTheConsoleAndTheyAreCreatedByProgId) {
  velmora::testing::TempMachineRoot root;
  velmora::testing::ExpectSetupListsTheViews(
      NOTIFICATION_COMPONENT_LIST_DIR, "NotificationView.so", "Notification",
      {"Notification.SMTPView", "Notification.CMDView", "Notification.VBSView"});
  EXPECT_FALSE(view_common::CreateView("Notification.SMTP"));  // a worker is no view
}

}  // namespace
}  // namespace velmora::notification
