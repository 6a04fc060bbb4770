// The installation step with the real modules: velmora-setup registers BrantixView.so and
// SolvaneView.so beside their worker modules and lists their views under the console's key, in
// plug-in id order, where the console finds and creates them.

#include <gtest/gtest.h>

#include <filesystem>

#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/temp_root.h"

namespace velmora::solvane {
namespace {

TEST(ProviderViewSetup, SetupListsTheBrantixAndSolvaneViewsForTheConsole) {
  velmora::testing::TempMachineRoot root;
  const std::filesystem::path lists = std::filesystem::path(root.path()) / "components";
  std::filesystem::create_directories(lists);
  for (const char* list : {BRANTIX_COMPONENT_LIST, SOLVANE_COMPONENT_LIST})
    std::filesystem::copy_file(list, lists / std::filesystem::path(list).filename());

  const auto run = velmora::testing::RunCommand({velmora::testing::ProgramPath("velmora-setup"), "--modules",
                                                 velmora::testing::BuildDir() + "/lib", "--components",
                                                 lists.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("BrantixView.so: ok"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SolvaneView.so: ok"), std::string::npos) << run.out;

  const std::vector<std::string> listed = view_common::ListedViewProgIds("Update");
  ASSERT_EQ(listed.size(), 17u);
  int32_t expectedId = 14;
  for (const std::string& progId : listed) {
    SCOPED_TRACE(progId);
    EXPECT_EQ(progId.starts_with("Solvane."), expectedId >= 23);
    auto view = view_common::CreateView(progId);
    ASSERT_TRUE(view);
    int32_t id = 0;
    ASSERT_EQ(view->GetID(&id), com::S_OK);
    EXPECT_EQ(id, expectedId++);
    EXPECT_NE(view_common::ViewFace(view.Get()), nullptr);
  }
}

}  // namespace
}  // namespace velmora::solvane
