#pragma once
// Values of a running process's /proc/<pid>/status, for tests and benchmarks that watch a
// program's memory ("VmRSS", "VmHWM") or its thread count ("Threads").

#include <string>

namespace velmora::testing {

// The number after "<name>:" in /proc/<pid>/status (kB for the memory values); -1 when the
// process or the line is not there.
long ProcStatusValue(int pid, const std::string& name);

// The resident memory of the process in KiB (VmRSS); -1 when it cannot be read.
inline long ResidentKb(int pid) { return ProcStatusValue(pid, "VmRSS"); }

}  // namespace velmora::testing
