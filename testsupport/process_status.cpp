#include "testsupport/process_status.h"

#include <fstream>
#include <stdexcept>

namespace velmora::testing {

long ProcStatusValue(int pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = name + ":";
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) {
      try {
        return std::stol(line.substr(prefix.size()));
      } catch (const std::exception&) {
        return -1;
      }
    }
  }
  return -1;
}

}  // namespace velmora::testing
