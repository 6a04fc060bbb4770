#pragma once
// Starts a service's program the way a daemon starts: in a session of its own (no controlling
// terminal, not in the caller's process group), standard input from /dev/null, standard output
// and error into a file, the working folder "/", default signal handling, none of the caller's
// other descriptors, and the caller's environment with the machine root made absolute.

#include <string>
#include <vector>

namespace velmora::service {

struct LaunchResult {
  int pid = -1;
  int error = 0;  // errno of a failed start (no such program, not executable, ...)
};

// `argv[0]` is used as it is, without a PATH search. The caller must reap the child.
LaunchResult LaunchDetached(const std::vector<std::string>& argv, const std::string& outputFile);

}  // namespace velmora::service
