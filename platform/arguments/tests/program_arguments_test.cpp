// The shared command line: --help and --version answered wherever they stand, anything else left
// to the program, and a refusal that names the argument and the usage.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/product/product_info.h"
#include "platform/arguments/program_arguments.h"

namespace velmora::arguments {
namespace {

constexpr ProgramUsage kUsage{"tool", "[--dir DIR]", "Does one thing."};

TEST(ProgramArguments, HelpAndVersionAreAnsweredWhereverTheyStand) {
  const std::string version = "tool " + std::string(product::kVersionText) + "\n";
  const struct {
    std::vector<std::string> args;
    std::optional<int> status;
    std::string out;
  } cases[] = {
      {{"--help"}, 0, "usage: tool [--dir DIR]\n\nDoes one thing.\n\n"},
      {{"--dir", "x", "--version"}, 0, version},
      {{"--version", "--help"}, 0, version},  // the first of them answers
      {{}, std::nullopt, ""},
      {{"-help", "help", "--helpme"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(AnswerHelpOrVersion(kUsage, c.args, out), c.status) << c.out;
    EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
  }
}

TEST(ProgramArguments, ARefusalNamesTheArgumentAndTheUsageAndEndsWithStatusTwo) {
  std::ostringstream err;
  EXPECT_EQ(RefuseArgument(kUsage, "--bogus", err), 2);
  EXPECT_EQ(err.str(), "tool: unknown argument '--bogus'\nusage: tool [--dir DIR]\n");
  EXPECT_EQ(UsageLine({"plain", "", ""}), "usage: plain");
}

// A toolkit's options pass with their values, written with one dash or two; anything else is the
// first unknown argument.
TEST(ProgramArguments, PassedOptionsAndTheirValuesAreToldFromUnknownArguments) {
  using Value = PassedOption::Value;
  constexpr PassedOption kPassed[] = {
      {"platform", Value::kNext}, {"style", Value::kNextOrAfterEquals}, {"debugger", Value::kAfterEquals},
      {"reverse", Value::kNone}};
  const struct {
    std::vector<std::string> args;
    std::optional<RefusedArgument> unknown;
  } cases[] = {
      {{}, std::nullopt},
      {{"-platform", "offscreen", "--reverse"}, std::nullopt},
      {{"--platform", "--bogus"}, std::nullopt},  // the value of -platform, whatever it looks like
      {{"-platform"}, RefusedArgument{"-platform", true}},  // a value missing at the end
      {{"-reverse", "-style"}, RefusedArgument{"-style", true}},
      {{"-style", "fusion", "-style=windows", "--style=fusion"}, std::nullopt},
      {{"-debugger=port:1234"}, std::nullopt},
      {{"--bogus"}, RefusedArgument{"--bogus"}},
      {{"-platform", "xcb", "extra"}, RefusedArgument{"extra"}},
      {{"-debugger", "port:1234"}, RefusedArgument{"-debugger"}},  // only with "="
      {{"-reverse=yes"}, RefusedArgument{"-reverse=yes"}},
      {{"-platformx", "a"}, RefusedArgument{"-platformx"}},
      {{"-"}, RefusedArgument{"-"}},
      {{"---platform", "a"}, RefusedArgument{"---platform"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstUnknownArgument(c.args, kPassed), c.unknown) << (c.args.empty() ? "" : c.args[0]);
  }
}

}  // namespace
}  // namespace velmora::arguments
