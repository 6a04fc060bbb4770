/*
 * ReadPrivateFile opens the path without following links or blocking. It then checks type, owner,
 * mode and size on the open descriptor, so the checks and the read concern the same file.
 * CreatePrivateFile calls make only when nothing is at the path, then leaves the no-replace write
 * to CreateFileAtomic with mode 0600.
 */
#include "platform/persist/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace velmora::persist {

std::optional<std::string> ReadPrivateFile(const std::string& path, size_t maxBytes, const std::string& what,
                                           std::string& why) {
  const std::string named = what + " " + path;
  // O_NOFOLLOW: a link put in the file's place (to a file of someone else's) is not followed;
  // O_NONBLOCK: a FIFO there cannot hold the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ENOENT ? named + " does not exist" : named + " cannot be opened (a link is not followed)";
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> text;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = named + " is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    why = named + " belongs to another user";
  } else if ((st.st_mode & 077) != 0) {
    why = named + " may be read by others (it must have mode 0600)";
  } else if (static_cast<size_t>(st.st_size) > maxBytes) {
    why = named + " is too large";
  } else {
    // One byte over the cap shows a file that grew past maxBytes after fstat, caught at the size
    // check below.
    std::vector<char> buffer(maxBytes + 1);
    ssize_t n;
    do {
      n = ::read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      why = named + " cannot be read";
    } else if (static_cast<size_t>(n) > maxBytes) {
      why = named + " is too large";
    } else {
      text.emplace(buffer.data(), static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

Creation CreatePrivateFile(const std::string& path, const std::function<std::optional<std::string>()>& make,
                           std::string& why) {
  struct stat st {};
  // lstat, so even a dangling link counts as present and make is not called.
  if (::lstat(path.c_str(), &st) == 0) return Creation::kExists;
  const auto text = make();
  if (!text) {
    why = "no contents could be made for " + path;
    return Creation::kFailed;
  }
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size());
  // A file another writer created after the lstat still gives kExists here, not a replacement.
  return CreateFileAtomic(path, bytes, 0600, &why);
}

}  // namespace velmora::persist
