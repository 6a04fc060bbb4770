#pragma once
// A full disk for the service under test: its Data folder becomes a small tmpfs in a mount
// namespace of the service's own (so nothing outlives the service), which the test then fills
// through /proc/PID/root and empties again. Needs root, as unshare and mount do.
//
//   velmora.SetExecPrefix(SmallDataFolderPrefix(root.DataFolder()));
//   ASSERT_TRUE(velmora.Launch());
//   FullDataFolder full(velmora.Pid(), root.DataFolder());
//   ASSERT_TRUE(full.ok());     // no room left
//   ...
//   ASSERT_TRUE(full.MakeRoom());

#include <string>
#include <vector>

namespace velmora::testing {

// The exec prefix that starts the program with `dataFolder` mounted as an empty tmpfs of
// `kibibytes` KiB.
std::vector<std::string> SmallDataFolderPrefix(const std::string& dataFolder, unsigned kibibytes = 256);

class FullDataFolder {
 public:
  // Fills the folder as process `pid` sees it with one file, until a write fails for want of
  // space.
  FullDataFolder(int pid, const std::string& dataFolder);
  ~FullDataFolder() { MakeRoom(); }
  FullDataFolder(const FullDataFolder&) = delete;
  FullDataFolder& operator=(const FullDataFolder&) = delete;

  // The folder was filled to the last byte.
  bool ok() const { return ok_; }
  // Removes the filling file; true when it was there and is gone.
  bool MakeRoom();

 private:
  std::string filler_;
  bool ok_ = false;
};

}  // namespace velmora::testing
