/*
 * The shared command-line handling for every program: the help and version answers, the refusal
 * text, and the scan that tells a toolkit's options and their values from unknown arguments.
 * AnswerHelpOrVersion and RefuseArgument both build on UsageLine; FirstUnknownArgument writes
 * nothing and only names the argument to refuse.
 */
#include "platform/arguments/program_arguments.h"

#include "platform/product/product_info.h"

namespace velmora::arguments {

std::string UsageLine(const ProgramUsage& usage) {
  std::string line = "usage: " + std::string(usage.name);
  if (!usage.arguments.empty()) line += " " + std::string(usage.arguments);
  return line;
}

std::optional<int> AnswerHelpOrVersion(const ProgramUsage& usage, std::span<const std::string> args,
                                       std::ostream& out) {
  // The first --help or --version in order answers, so "--version --help" prints the version; only
  // exact matches count, not "-help" or "--helpme".
  for (const std::string& arg : args) {
    if (arg == "--help") {
      out << UsageLine(usage) << "\n\n" << usage.summary << "\n\n"
          << "  --help     show this text and exit\n"
          << "  --version  show the version and exit\n";
      out.flush();
      return 0;
    }
    if (arg == "--version") {
      out << usage.name << " " << product::kVersionText << "\n";
      out.flush();
      return 0;
    }
  }
  return std::nullopt;
}

int RefuseArgument(const ProgramUsage& usage, std::string_view argument, std::ostream& err, bool lacksValue) {
  if (lacksValue) {
    err << usage.name << ": '" << argument << "' needs a value\n" << UsageLine(usage) << "\n";
  } else {
    err << usage.name << ": unknown argument '" << argument << "'\n" << UsageLine(usage) << "\n";
  }
  err.flush();
  return kUsageExitCode;
}

std::optional<RefusedArgument> FirstUnknownArgument(std::span<const std::string> args,
                                                    std::span<const PassedOption> passed) {
  using Value = PassedOption::Value;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Anything not starting with a dash, and a lone "-", is unknown at once; a value is skipped
    // only through its option below.
    if (arg.size() < 2 || arg[0] != '-') return RefusedArgument{args[i]};
    // One or two dashes are dropped, so "---platform" leaves "-platform", which matches no name.
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    const size_t equals = arg.find('=');
    // Without an '=', npos makes substr take the whole rest as the name.
    const std::string_view name = arg.substr(0, equals);
    bool known = false;
    for (const PassedOption& option : passed) {
      if (option.name != name) continue;
      // "-style=fusion" needs an option that takes a value after '=', so "-reverse=yes" is
      // refused.
      if (equals != std::string_view::npos) {
        known = option.value == Value::kAfterEquals || option.value == Value::kNextOrAfterEquals;
      } else {
        known = option.value != Value::kAfterEquals;
        // The next argument is skipped whatever it looks like: "--platform --bogus" passes.
        if (option.value == Value::kNext || option.value == Value::kNextOrAfterEquals) {
          // An option that takes the next argument but stands last is refused as lacking its
          // value.
          if (i + 1 == args.size()) return RefusedArgument{args[i], true};
          ++i;
        }
      }
      break;
    }
    if (!known) return RefusedArgument{args[i]};
  }
  return std::nullopt;
}

}  // namespace velmora::arguments
