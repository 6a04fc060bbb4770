#include "testsupport/process_status.h"

#include <dirent.h>

#include <cstdlib>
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

std::set<std::string> MappedFileNames(int pid) {
  std::set<std::string> names;
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    // address perms offset device inode path: a file's path starts with its folder's slash.
    const size_t path = line.find(" /");
    if (path != std::string::npos) names.insert(line.substr(line.rfind('/') + 1));
  }
  return names;
}

ThreadCpu ThreadCpuNs(int pid) {
  ThreadCpu threads;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = ::opendir(tasks.c_str());
  if (!folder) return threads;
  while (const dirent* entry = ::readdir(folder)) {
    const int tid = std::atoi(entry->d_name);
    if (tid <= 0) continue;
    // The first field of schedstat: the time the thread has run on a CPU, in ns.
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    uint64_t ns = 0;
    if (in >> ns) threads[tid] = ns;
  }
  ::closedir(folder);
  return threads;
}

uint64_t CpuNsBetween(const ThreadCpu& before, const ThreadCpu& after) {
  uint64_t used = 0;
  for (const auto& [tid, ns] : after) {
    const auto earlier = before.find(tid);
    const uint64_t start = earlier == before.end() ? 0 : earlier->second;
    used += ns > start ? ns - start : 0;
  }
  return used;
}

}  // namespace velmora::testing
