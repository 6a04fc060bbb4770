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

// The console tells its own arguments from its toolkit's before the toolkit starts: without a
// display an unknown argument is still refused with the usage, not ended by the toolkit's abort.
TEST(ConsoleArguments, AnUnknownArgumentIsRefusedWithoutADisplay) {
  velmora::testing::TempMachineRoot root;
  const std::vector<std::string> noDisplay = {"VELMORA_ROOT=" + root.path(), "QT_QPA_PLATFORM=", "DISPLAY=",
                                              "WAYLAND_DISPLAY="};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"-platform", "offscreen", "extra"}, {"-style=fusion", "-x"}}) {
    std::vector<std::string> argv{ProgramPath("tessaly")};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto run = RunCommand(argv, noDisplay, std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 2) << args.back() << ": " << run.err;
    EXPECT_NE(run.err.find("unknown argument '" + args.back() + "'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: tessaly"), std::string::npos) << run.err;
  }
  // Qt's own options pass on to Qt: with the offscreen platform named, --version answers.
  const auto version = RunCommand({ProgramPath("tessaly"), "-platform", "offscreen", "--version"}, noDisplay);
  EXPECT_EQ(version.exitCode, 0) << version.err;
}

// An option of Qt's without the value it takes, and a display or platform the console cannot
// open, end with a message and a status of their own, never with Qt's abort.
TEST(ConsoleArguments, AMissingValueOrADisplayThatDoesNotOpenEndsWithAMessage) {
  velmora::testing::TempMachineRoot root;
  const std::string rootVar = "VELMORA_ROOT=" + root.path();
  for (const char* option : {"-style", "-platform", "--display"}) {
    const auto run = RunCommand({ProgramPath("tessaly"), option}, {rootVar, "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.exitCode, 2) << option << ": " << run.err;
    EXPECT_NE(run.err.find("'" + std::string(option) + "' needs a value"), std::string::npos) << run.err;
  }
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
  } cases[] = {
      {{"-platform", "xcb"}, {rootVar, "QT_QPA_PLATFORM=", "DISPLAY=:1023", "WAYLAND_DISPLAY="}},
      {{}, {rootVar, "QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="}},
      {{"-platform", "no-such-platform"}, {rootVar}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{ProgramPath("tessaly")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = RunCommand(argv, c.env, std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("tessaly: "), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramArguments, ::testing::ValuesIn(kPrograms),
                         [](const auto& param) {
                           std::string name = param.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace velmora::arguments
