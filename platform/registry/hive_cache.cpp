#include "platform/registry/hive_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace velmora::registry {

namespace {

// A hive file larger than this is not read but reported as a damaged one (and, as such, never
// written over): the keys of thousands of plug-in classes and settings take well under 1 MiB.
constexpr size_t kMaxHiveFileBytes = size_t{64} * 1024 * 1024;

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

struct Entry {
  FileIdentity identity;
  std::shared_ptr<const Hive> hive;
};

std::mutex cacheMutex;
std::map<std::string, Entry>& Cache() {
  static std::map<std::string, Entry> cache;
  return cache;
}

// Reads the whole file through one descriptor, so the identity belongs to the bytes read;
// straight into a text of the file's length (`size`), not through a buffer on the stack. A file
// that grows while it is read is read up to one byte past kMaxHiveFileBytes, no further.
bool ReadWhole(int fd, size_t size, std::string& text) {
  text.resize(size + 1);  // one byte more shows the end
  size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (used > kMaxHiveFileBytes) break;
      text.resize(std::min(text.size() * 2, kMaxHiveFileBytes + 1));
    }
    const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  text.resize(used);
  return true;
}

}  // namespace

std::shared_ptr<const Hive> CachedHive(const std::string& file, std::string& error, bool& corrupt) {
  corrupt = false;
  FileIdentity identity;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    identity = IdentityOf(st);
  } else if (errno != ENOENT) {
    error = "cannot read registry file " + file + ": " + std::strerror(errno);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(cacheMutex);
    const auto found = Cache().find(file);
    if (found != Cache().end() && found->second.identity == identity) return found->second.hive;
  }

  auto hive = std::make_shared<Hive>();
  if (identity.exists) {
    // Opening cannot block (a FIFO put in the file's place would wait for a writer), and only a
    // regular file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno != ENOENT) {
      error = "cannot read registry file " + file + ": " + std::strerror(errno);
      return nullptr;
    }
    identity = FileIdentity{};  // removed meanwhile: an empty hive
    if (fd >= 0) {
      const bool known = ::fstat(fd, &st) == 0;
      if (known && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "registry file " + file + " is not a regular file";
        return nullptr;
      }
      const std::string tooLarge =
          "registry file " + file + " is damaged: it holds more than " + std::to_string(kMaxHiveFileBytes) + " bytes";
      if (known && static_cast<uint64_t>(st.st_size) > kMaxHiveFileBytes) {
        ::close(fd);
        corrupt = true;
        error = tooLarge;
        return nullptr;
      }
      std::string text;
      const bool read = known && ReadWhole(fd, static_cast<size_t>(st.st_size), text);
      const int err = errno;
      ::close(fd);
      if (!read) {
        error = "cannot read registry file " + file + ": " + std::strerror(err);
        return nullptr;
      }
      if (text.size() > kMaxHiveFileBytes) {
        corrupt = true;
        error = tooLarge;
        return nullptr;
      }
      identity = IdentityOf(st);
      std::string where;
      if (!Hive::Parse(text, *hive, where)) {
        corrupt = true;
        error = "registry file " + file + " is damaged at " + where;
        return nullptr;
      }
    }
  }
  std::lock_guard<std::mutex> lock(cacheMutex);
  Cache()[file] = Entry{identity, hive};
  return hive;
}

}  // namespace velmora::registry
