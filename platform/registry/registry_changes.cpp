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

// One inotify descriptor for the life of the process (so that a loop waiting on it keeps
// waiting on the right one), with one watch on the current registry folder.
class FolderWatch {
 public:
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }

  uint64_t Count() {
    const std::string folder = machine::RegistryFolder();
    std::lock_guard<std::mutex> lock(mutex_);
    if (watch_ < 0 || folder != folder_) {
      Watch(folder);
      return ++count_;
    }
    if (!readByLoop_ && Drain()) ++count_;
    return count_;
  }

  int Descriptor() {
    const std::string folder = machine::RegistryFolder();
    std::lock_guard<std::mutex> lock(mutex_);
    if (watch_ < 0 || folder != folder_) {
      Watch(folder);
      ++count_;
    }
    readByLoop_ = fd_ >= 0;
    return fd_;
  }

  void Read() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0 && Drain()) ++count_;
  }

 private:
  void Watch(const std::string& folder) {
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
    watch_ = ::inotify_add_watch(fd_, folder.c_str(), kChangeEvents);
    folder_ = watch_ >= 0 ? folder : std::string();
  }

  // Reads every event queued; true when the current folder changed. A lost watch is forgotten,
  // so the next count watches the folder anew. Events left by the watch of an earlier folder
  // are passed over.
  bool Drain() {
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN) watch_ = -1;
        return any || watch_ < 0;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An overflow belongs to no watch: events of any folder may have been lost.
        if (event->wd == watch_ || (event->mask & IN_Q_OVERFLOW)) {
          any = true;
          if (event->mask & kWatchLost) watch_ = -1;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  std::mutex mutex_;
  std::string folder_;
  int fd_ = -1;
  int watch_ = -1;
  bool readByLoop_ = false;
  uint64_t count_ = 0;
};

FolderWatch& TheWatch() {
  static FolderWatch watch;
  return watch;
}

}  // namespace

uint64_t ChangeCount() { return TheWatch().Count(); }

int ChangeWatchDescriptor() { return TheWatch().Descriptor(); }

void ReadChangeWatch() { TheWatch().Read(); }

}  // namespace velmora::registry
