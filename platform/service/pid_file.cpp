/*
 * Takes and tests the write lock on a service's pid file. Acquire opens or creates the file, locks
 * all of it with an open-file-description lock, and checks that the locked file still has the
 * path's name before writing the pid. Release unlinks the file before closing it, so the name is
 * gone while the lock is still held. RunningServicePid only asks who holds the lock and never
 * takes it.
 */
#include "platform/service/pid_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/service/service_status.h"

namespace velmora::service {

namespace {

struct flock WholeFileWriteLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  lock.l_pid = 0;  // must be 0 for open-file-description locks
  return lock;
}

int ReadPid(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  const long pid = std::strtol(text, nullptr, 10);
  // Anything that does not parse to a positive pid below 2^30 reads as 0; this includes a file
  // that is empty because its holder has not written it yet.
  return pid > 0 && pid < 1L << 30 ? static_cast<int>(pid) : 0;
}

bool SameFile(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

int PidFile::Acquire(const std::string& path) {
  Release();
  // A stopping instance removes its file before it lets go of the lock; whoever locks the file
  // in between holds a file that no longer has a name, and tries again with the new one.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct flock lock = WholeFileWriteLock();
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      const int error = errno;
      // Both EACCES and EAGAIN mean another process holds the lock, so its pid is read for the
      // caller to report; the pid is 0 when it has not been written yet.
      const int other = (error == EAGAIN || error == EACCES) ? ReadPid(fd) : 0;
      ::close(fd);
      errno = (error == EACCES) ? EAGAIN : error;
      return other > 0 ? other : -1;
    }
    if (!SameFile(fd, path)) {
      ::close(fd);
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first stops a shorter pid from keeping the trailing digits of a longer one. On
    // failure the file is unlinked so that no half-written pid file stays behind.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      const int error = errno;
      ::unlink(path.c_str());
      ::close(fd);
      errno = error;
      return -1;
    }
    path_ = path;
    fd_ = fd;
    return 0;
  }
  errno = EAGAIN;
  return -1;
}

void PidFile::Release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

std::optional<int> RunningServicePid(const std::string& name) {
  if (!IsValidServiceName(name)) return std::nullopt;
  const int fd = ::open(PidFilePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct flock lock = WholeFileWriteLock();
  std::optional<int> pid;
  if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) pid = ReadPid(fd);
  ::close(fd);
  return pid;
}

}  // namespace velmora::service
