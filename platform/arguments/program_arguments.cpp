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

int RefuseArgument(const ProgramUsage& usage, std::string_view argument, std::ostream& err) {
  err << usage.name << ": unknown argument '" << argument << "'\n" << UsageLine(usage) << "\n";
  err.flush();
  return kUsageExitCode;
}

}  // namespace velmora::arguments
