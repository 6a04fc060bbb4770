#include "platform/persist/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

namespace velmora::persist {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The first buffer of a read whose file's length is not known beforehand.
constexpr size_t kFirstReadBytes = 4096;

// The suffix mkstemp fills in: ".tmp." and six characters.
constexpr std::string_view kTempMarker = ".tmp.";
constexpr size_t kTempRandomChars = 6;

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Writes `bytes` to a fresh temporary file beside `path`, with `mode`, flushed to disk. Returns
// its name; nothing (and `error`) when a step failed, with the temporary file gone again.
std::optional<std::string> WriteTemporaryBeside(const std::string& path, std::span<const uint8_t> bytes,
                                                unsigned mode, std::string* error) {
  std::string temp = path + ".tmp.XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    Fail(error, "cannot create a temporary file beside " + path, errno);
    return std::nullopt;
  }
  auto abandon = [&](const std::string& what) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(error, what + " " + path, err);
    return std::nullopt;
  };
  if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode of");
  if (!WriteAll(fd, bytes.data(), bytes.size())) return abandon("cannot write");
  if (::fsync(fd) != 0) return abandon("cannot flush");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    Fail(error, "cannot close " + path, err);
    return std::nullopt;
  }
  return temp;
}

// Makes a rename into the folder of `path` durable.
void SyncFolderOf(const std::string& path) {
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

std::optional<std::string> KeepDamagedFile(const std::string& path, std::string* error) {
  const std::string base = path + ".damaged-" + UtcStamp();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      ::chmod(target.c_str(), 0600);
      return target;
    }
    if (errno != EEXIST) {
      Fail(error, "cannot rename " + path, errno);
      return std::nullopt;
    }
  }
  Fail(error, "cannot rename " + path, EEXIST);
  return std::nullopt;
}

std::vector<std::string> RemoveStaleTempFiles(const std::string& folder) {
  std::vector<std::string> removed;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return removed;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    const size_t marker = name.rfind(kTempMarker);
    if (marker == std::string_view::npos || marker == 0 ||
        name.size() - marker - kTempMarker.size() != kTempRandomChars)
      continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dirFd, entry->d_name, 0) == 0) removed.emplace_back(name);
  }
  ::closedir(dir);
  return removed;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, unsigned mode,
                     std::string* error) {
  const auto temp = WriteTemporaryBeside(path, bytes, mode, error);
  if (!temp) return false;
  if (::rename(temp->c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp->c_str());
    return Fail(error, "cannot replace " + path, err);
  }
  SyncFolderOf(path);
  return true;
}

Creation CreateFileAtomic(const std::string& path, std::span<const uint8_t> bytes, unsigned mode,
                          std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return Creation::kExists;
  const auto temp = WriteTemporaryBeside(path, bytes, mode, error);
  if (!temp) return Creation::kFailed;
  // Never over what another writer put there meanwhile.
  if (::renameat2(AT_FDCWD, temp->c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    ::unlink(temp->c_str());
    if (err == EEXIST) return Creation::kExists;
    Fail(error, "cannot create " + path, err);
    return Creation::kFailed;
  }
  SyncFolderOf(path);
  return Creation::kCreated;
}

bool WriteFileAtomic(const std::string& path, const std::string& text, unsigned mode,
                     std::string* error) {
  return WriteFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      mode, error);
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, size_t maxBytes, std::string* error,
                                             bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  const auto refuseTooLarge = [&] {
    if (error) *error = path + " holds more than " + std::to_string(maxBytes) + " bytes";
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  };
  // Opening cannot block (a FIFO in the file's place would wait for a writer); what is not a
  // regular file is not read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) Fail(error, "cannot open " + path, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(error, "cannot read " + path, err);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = path + " is not a regular file";
    return std::nullopt;
  }
  const auto known = static_cast<uint64_t>(st.st_size);
  if (known > maxBytes) {
    ::close(fd);
    return refuseTooLarge();
  }
  // Read straight into a buffer of the file's length (and one byte more, to see its end), so the
  // bytes are neither copied through a buffer on the stack nor moved as the buffer grows; a file
  // whose length the system does not know (/proc) grows the buffer as it is read.
  const size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;  // one byte more shows "too long"
  std::vector<uint8_t> bytes(std::min(std::max<size_t>(static_cast<size_t>(known) + 1, kFirstReadBytes), limit));
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used >= limit) break;
      bytes.resize(std::min(used * 2, limit));
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      Fail(error, "cannot read " + path, err);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  if (used > maxBytes) return refuseTooLarge();
  bytes.resize(used);
  return bytes;
}

std::optional<std::string> ReadTextFile(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace velmora::persist
