#pragma once
// What every program of the system does with its command line before its own work, as Debian's
// daemons do: --help prints the usage line and what the program does and ends with status 0;
// --version prints the program's name and the product's version and ends with status 0; an
// argument the program does not know is refused with the usage line on standard error and
// status 2.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace velmora::arguments {

inline constexpr int kUsageExitCode = 2;

struct ProgramUsage {
  std::string_view name;       // "velmora"
  std::string_view arguments;  // what follows the name in the usage line; empty when it takes none
  std::string_view summary;    // what the program does, in a sentence or two
};

// "usage: NAME ARGUMENTS".
std::string UsageLine(const ProgramUsage& usage);

// When `args` (the arguments after the program's name) hold --help or --version, writes the
// answer to `out` and gives the exit status; nothing otherwise.
std::optional<int> AnswerHelpOrVersion(const ProgramUsage& usage, std::span<const std::string> args,
                                       std::ostream& out);

// Writes that `argument` is not known (or, with `lacksValue`, that the option needs a value), and
// the usage line, to `err`; kUsageExitCode.
int RefuseArgument(const ProgramUsage& usage, std::string_view argument, std::ostream& err, bool lacksValue = false);

// An option of a library the program hands its command line to (a toolkit's "-platform NAME"),
// written with one dash or two: the program lets it pass, with its value.
struct PassedOption {
  enum class Value {
    kNone,               // "-reverse"
    kNext,               // "-platform NAME": the next argument, which must be there
    kNextOrAfterEquals,  // "-style NAME" or "-style=NAME"
    kAfterEquals,        // "-qmljsdebugger=PORT" only
  };
  std::string_view name;  // without its dashes
  Value value = Value::kNone;
};

struct RefusedArgument {
  std::string text;
  bool lacksValue = false;  // one of the passed options, last, without the value it takes
  bool operator==(const RefusedArgument&) const = default;
};

// The first of `args` (the arguments after the program's name) that is neither one of `passed`
// nor the value of one, or a passed option that lacks its value; nothing when there is none.
// Programs whose libraries take options ask this before they hand the command line on, so that
// an unknown argument is refused alike whether or not the library could start, and no library
// is handed an option it cannot take.
std::optional<RefusedArgument> FirstUnknownArgument(std::span<const std::string> args,
                                                    std::span<const PassedOption> passed);

}  // namespace velmora::arguments
