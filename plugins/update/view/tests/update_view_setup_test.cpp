// The installation step with the real modules: velmora-setup registers UpdateView.so beside
// Update.so and lists its views under the console's key, where the console finds and creates
// them.

#include <gtest/gtest.h>

#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/view_module_test.h"
#include "testsupport/temp_root.h"

namespace velmora::update {
namespace {

TEST(UpdateViewSetup, SetupListsTheViewsForTheConsoleInPluginIdOrder) {
  velmora::testing::TempMachineRoot root;
  const std::vector<std::string> listed =
      velmora::testing::SetupListedViews(UPDATE_COMPONENT_LIST_DIR, "UpdateView.so", "Update");
  ASSERT_EQ(listed.size(), 13u);
  int32_t expectedId = 1;
  for (const std::string& progId : listed) {
    auto view = view_common::CreateView(progId);
    ASSERT_TRUE(view) << progId;
    int32_t id = 0;
    ASSERT_EQ(view->GetID(&id), com::S_OK);
    EXPECT_EQ(id, expectedId++) << progId;
  }
  EXPECT_FALSE(view_common::CreateView("Update.GenericObj"));  // a worker is no view
}

}  // namespace
}  // namespace velmora::update
