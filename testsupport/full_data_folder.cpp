/*
 * Gives the service a tiny private tmpfs as its Data folder through an unshare prefix, then fills
 * it through /proc/PID/root with one file, whose removal makes room again.
 */
#include "testsupport/full_data_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::testing {

std::vector<std::string> SmallDataFolderPrefix(const std::string& dataFolder, unsigned kibibytes) {
  // The shell mounts the tmpfs on $0, the data folder that follows the script, then execs "$@",
  // the program appended after the prefix.
  return {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
          "mount -t tmpfs -o size=" + std::to_string(kibibytes) + "k,mode=0700 velmora-full \"$0\" && exec \"$@\"",
          dataFolder};
}

FullDataFolder::FullDataFolder(int pid, const std::string& dataFolder)
    : filler_("/proc/" + std::to_string(pid) + "/root" + dataFolder + "/full-disk-filler") {
  const int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    filler_.clear();
    return;
  }
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // Only ENOSPC means full.
  ok_ = errno == ENOSPC;
  ::close(fd);
}

bool FullDataFolder::MakeRoom() {
  if (filler_.empty()) return false;
  const bool removed = ::unlink(filler_.c_str()) == 0;
  filler_.clear();
  return removed;
}

}  // namespace velmora::testing
