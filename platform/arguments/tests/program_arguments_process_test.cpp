// Every program of the system answers --help and --version and refuses an unknown argument with
// its usage line and status 2, before it does anything else: the service does not start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/product/product_info.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::arguments {
namespace {

using velmora::testing::ProgramPath;
using velmora::testing::RunCommand;

const char* const kPrograms[] = {"velmora", "tessaly", "hollisk", "velmora-setup"};

class ProgramArguments : public ::testing::TestWithParam<const char*> {
 protected:
  velmora::testing::CommandResult Run(const std::string& argument) {
    // A machine root of the test's own, should anything start regardless.
    return RunCommand({ProgramPath(GetParam()), argument},
                      {"VELMORA_ROOT=" + root.path(), "QT_QPA_PLATFORM=offscreen"}, std::chrono::seconds(20));
  }
  velmora::testing::TempMachineRoot root;
};

TEST_P(ProgramArguments, HelpVersionAndAnUnknownArgument) {
  const std::string name = GetParam();
  const auto help = Run("--help");
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("usage: " + name)) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;

  const auto version = Run("--version");
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, name + " " + std::string(product::kVersionText) + "\n");

  const auto unknown = Run("--bogus");
  EXPECT_EQ(unknown.exitCode, 2) << unknown.out;
  EXPECT_NE(unknown.err.find("unknown argument '--bogus'"), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("usage: " + name), std::string::npos) << unknown.err;
  EXPECT_TRUE(unknown.out.empty()) << unknown.out;
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramArguments, ::testing::ValuesIn(kPrograms),
                         [](const auto& param) {
                           std::string name = param.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace velmora::arguments
