// The installation step with the real modules: velmora-setup registers NotificationView.so
// beside Notification.so and lists its views under the console's key, where the console finds
// and creates them.

#include <gtest/gtest.h>

#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/temp_root.h"

namespace velmora::notification {
namespace {

TEST(NotificationViewSetup, SetupListsTheViewsForTheConsoleAndTheyAreCreatedByProgId) {
  velmora::testing::TempMachineRoot root;
  const auto run = velmora::testing::RunCommand({velmora::testing::ProgramPath("velmora-setup"), "--modules",
                                                 velmora::testing::BuildDir() + "/lib", "--components",
                                                 NOTIFICATION_COMPONENT_LIST_DIR});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("NotificationView.so: ok"), std::string::npos) << run.out;

  const std::vector<std::string> listed = views::ListedViewProgIds("Notification");
  ASSERT_EQ(listed,
            (std::vector<std::string>{"Notification.SMTPView", "Notification.CMDView", "Notification.VBSView"}));
  int32_t expectedId = 1;
  for (const std::string& progId : listed) {
    auto view = views::CreateView(progId);
    ASSERT_TRUE(view) << progId;
    int32_t id = 0;
    ASSERT_EQ(view->GetID(&id), com::S_OK);
    EXPECT_EQ(id, expectedId++) << progId;
    EXPECT_NE(views::ViewFace(view.Get()), nullptr) << progId;
  }
  EXPECT_FALSE(views::CreateView("Notification.SMTP"));  // a worker is no view
}

}  // namespace
}  // namespace velmora::notification
