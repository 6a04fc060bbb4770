#pragma once
// Values of a running process's /proc/<pid>/status, for tests and benchmarks that watch a
// program's memory ("VmRSS", "VmHWM") or its thread count ("Threads"), the CPU time its threads
// have used, and the files it has mapped.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace velmora::testing {

// The number after "<name>:" in /proc/<pid>/status (kB for the memory values); -1 when the
// process or the line is not there.
long ProcStatusValue(int pid, const std::string& name);

// The resident memory of the process in KiB (VmRSS); -1 when it cannot be read.
inline long ResidentKb(int pid) { return ProcStatusValue(pid, "VmRSS"); }

// The names (without their folder) of the files the process has mapped, the shared libraries
// among them, from /proc/<pid>/maps; empty when the process is not there.
std::set<std::string> MappedFileNames(int pid);

// The CPU time (ns, from each thread's schedstat) used so far by each live thread of the process,
// by thread id; empty when the process is not there.
using ThreadCpu = std::map<int, uint64_t>;
ThreadCpu ThreadCpuNs(int pid);

// The CPU time used between two readings of one process, to the nanosecond: each thread alive at
// the second reading, less what it had used at the first (a thread started since counts whole).
// What a thread that ended in between used after the first reading is not counted.
uint64_t CpuNsBetween(const ThreadCpu& before, const ThreadCpu& after);

// The CPU time of a whole process, threads that have ended included, read from a control group
// that holds only that process (and what it starts): cgroup v1's cpuacct.usage (ns) or cgroup
// v2's cpu.stat usage_usec. The group is made by Make and removed, the process moved back to the
// root group first, when the object goes.
class ProcessCpuGroup {
 public:
  // Null when no group can be made here (no cgroup file system, or not allowed to).
  static std::unique_ptr<ProcessCpuGroup> Make(int pid);
  ~ProcessCpuGroup();
  ProcessCpuGroup(const ProcessCpuGroup&) = delete;
  ProcessCpuGroup& operator=(const ProcessCpuGroup&) = delete;

  // The CPU time used by the group since it was made, in ns; none when it cannot be read.
  std::optional<uint64_t> UsedNs() const;

 private:
  ProcessCpuGroup(std::string root, std::string folder, bool v2)
      : root_(std::move(root)), folder_(std::move(folder)), v2_(v2) {}
  std::string root_;    // the hierarchy's root folder
  std::string folder_;  // the group's folder
  bool v2_;
};

}  // namespace velmora::testing
