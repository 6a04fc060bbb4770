#include "platform/registry/registry_changes.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/machine/machine_root.h"

namespace velmora::registry {

namespace {

// What in the registry folder counts as a change: a file written, created, replaced, renamed or
// removed, and the folder itself going away.
constexpr uint32_t kChangeEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// After these the watch is gone or events were lost: the folder is watched anew.
constexpr uint32_t kWatchLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW | IN_UNMOUNT;

class FolderWatch {
 public:
  ~FolderWatch() { Close(); }

  uint64_t Count() {
    const std::string folder = machine::RegistryFolder();
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || folder != folder_) {
      Watch(folder);
      return ++count_;
    }
    if (Drain()) ++count_;
    return count_;
  }

 private:
  void Watch(const std::string& folder) {
    Close();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), kChangeEvents) < 0) Close();
    folder_ = fd_ >= 0 ? folder : std::string();
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Reads every event queued; true when there was any. A lost watch is closed, so the next
  // count watches the folder anew.
  bool Drain() {
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN) Close();
        return any || fd_ < 0;
      }
      any = true;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & kWatchLost) {
          Close();
          return true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  std::mutex mutex_;
  std::string folder_;
  int fd_ = -1;
  uint64_t count_ = 0;
};

}  // namespace

uint64_t ChangeCount() {
  static FolderWatch watch;
  return watch.Count();
}

}  // namespace velmora::registry
