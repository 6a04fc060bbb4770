// The installation step with the real modules: velmora-setup registers SourceView.so beside
// Source.so and lists its views under the console's key, where the console finds and creates
// them.

#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/view_module_test.h"

namespace velmora::source {
namespace {

TEST(SourceViewSetup, SetupListsTheViewsForTheConsoleAndTheyAreCreatedByProgId) {
  velmora::testing::TempMachineRoot root;
  velmora::testing::ExpectSetupListsTheViews(SOURCE_COMPONENT_LIST_DIR, "SourceView.so", "Source",
                                             {"Source.Remote", "Source.Local", "Source.SNMPView"});
  EXPECT_TRUE(views::ListedViewProgIds("Update").empty());
  EXPECT_FALSE(views::CreateView("Source.RemoteObj"));  // a worker is no view
}

}  // namespace
}  // namespace velmora::source
