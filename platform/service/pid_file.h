#pragma once
// The pid file of a running service: <root>/run/velmora/<name>.pid, holding the service's pid and
// write-locked by it for as long as it runs. The lock, not the file's presence, says whether the
// service runs: a process that dies loses its lock, so a stale file is never mistaken for a
// running service. The lock is an open-file-description lock, which others can test without
// taking it (taking it, even briefly, would make a starting service find it busy).

#include <optional>
#include <string>

namespace velmora::service {

class PidFile {
 public:
  PidFile() = default;
  ~PidFile() { Release(); }
  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;

  // Takes the file at `path` and writes our pid into it. Returns 0 on success; when another
  // process holds it, that process's pid (or -1 when it has not written it yet, errno EAGAIN);
  // -1 with errno set on any other failure.
  int Acquire(const std::string& path);
  // Removes the file and gives up the lock.
  void Release();

 private:
  std::string path_;
  int fd_ = -1;
};

// The pid of the process that holds the pid file of service `name`: nullopt when no process
// holds it (the service is not running); 0 when it is held but the pid is not written yet.
std::optional<int> RunningServicePid(const std::string& name);

}  // namespace velmora::service
