// Feeds arbitrary reply bodies to the shared reply formats: every status stays an update status,
// a per-host message has an entry for every host, and a line message never holds a line feed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/update/provider/reply_formats.h"

namespace {

using velmora::provider::ReplyWord;

// The table statuses span 2 to 4. The checks below also allow 1, for lines no word matches.
constexpr ReplyWord kWords[] = {{"good", 2}, {"error", 3}, {"badauth", 4}};

// Calls abort rather than assert, so the check still runs in builds that drop asserts, and the
// fuzzer sees each failure as a crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::provider;
  if (size < 2) return 0;
  // The first byte picks 0 to 4 hosts. The second byte gives no separator when it is a multiple of
  // 3; otherwise the separator is that byte itself.
  const size_t hostCount = data[0] % 5;
  const std::string separator(reinterpret_cast<const char*>(data + 1), data[1] % 3 == 0 ? 0 : 1);
  // The body starts at the second byte, so the separator byte also appears in the body at least
  // once.
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  const Classifier classifiers[] = {
      [](std::string_view text) { return ClassifyFirstWord(text, kWords); },
      [](std::string_view text) { return ClassifyWhole(text, kWords); },
      [](std::string_view text) { return ClassifyContainedWord(text, kWords); },
  };
  for (const Classifier& classify : classifiers) {
    std::string message;
    const int16_t lineStatus = ParseLineReply(body, classify, message);
    Check(lineStatus >= 1 && lineStatus <= 4);
    Check(message.find('\n') == std::string::npos);

    std::vector<std::string> hosts;
    for (size_t i = 0; i < hostCount; ++i) hosts.push_back("h" + std::to_string(i));
    for (const bool kept : {false, true}) {
      std::string entries;
      const int16_t hostStatus = ParsePerHostReply(body, hosts, {separator, kept}, classify, entries);
      Check(hostStatus >= 1 && hostStatus <= 4);
      size_t found = 0;
      // A reply part may itself hold " ::\t", so only a lower bound of one entry per host is
      // checked.
      for (size_t at = entries.find(" ::\t"); at != std::string::npos; at = entries.find(" ::\t", at + 1)) ++found;
      Check(found >= hosts.size());
    }
  }
  return 0;
}
