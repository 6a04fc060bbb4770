#include "testsupport/process_status.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::unique_ptr<ProcessCpuGroup> ProcessCpuGroup::Make(int pid) {
  // cgroup v1's accounting hierarchy, then a v2 hierarchy (beside v1, or the only one): the
  // first where a group can be made and the process moved.
  struct Hierarchy {
    std::string root;
    bool v2;
  };
  const Hierarchy hierarchies[] = {
      {"/sys/fs/cgroup/cpuacct", false}, {"/sys/fs/cgroup/unified", true}, {"/sys/fs/cgroup", true}};
  for (const Hierarchy& hierarchy : hierarchies) {
    if (!Exists(hierarchy.root + "/cgroup.procs")) continue;
    const std::string folder =
        hierarchy.root + "/velmora-meter-" + std::to_string(::getpid()) + "-" + std::to_string(pid);
    if (::mkdir(folder.c_str(), 0755) != 0) continue;
    std::unique_ptr<ProcessCpuGroup> group(new ProcessCpuGroup(hierarchy.root, folder, hierarchy.v2));
    if (WriteText(folder + "/cgroup.procs", std::to_string(pid)) && group->UsedNs()) return group;
    // The destructor removes the folder.
  }
  return nullptr;
}

ProcessCpuGroup::~ProcessCpuGroup() {
  // A group that still holds a process cannot be removed.
  std::ifstream in(folder_ + "/cgroup.procs");
  std::string pid;
  while (in >> pid) WriteText(root_ + "/cgroup.procs", pid);
  ::rmdir(folder_.c_str());
}

std::optional<uint64_t> ProcessCpuGroup::UsedNs() const {
  std::ifstream in(folder_ + (v2_ ? "/cpu.stat" : "/cpuacct.usage"));
  if (!v2_) {
    uint64_t ns = 0;
    if (in >> ns) return ns;
    return std::nullopt;
  }
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value) {
    if (key == "usage_usec") return value * 1000;
  }
  return std::nullopt;
}

}  // namespace velmora::testing
