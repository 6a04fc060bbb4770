#pragma once
// A machine root of its own for one test: a fresh folder that VELMORA_ROOT points at while the
// object lives, removed with everything in it afterwards.

#include <string>

namespace velmora::testing {

class TempMachineRoot {
 public:
  TempMachineRoot();
  ~TempMachineRoot();
  TempMachineRoot(const TempMachineRoot&) = delete;
  TempMachineRoot& operator=(const TempMachineRoot&) = delete;

  const std::string& path() const { return path_; }
  // <root>/var/lib/Orrwick Software/Velmora.4.3/Data/ and .../Log/
  std::string DataFolder() const;
  std::string LogFolder() const;

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Removes a folder tree; used for test clean-up.
void RemoveTree(const std::string& path);

// A fresh folder made from `pattern` ("/tmp/name-XXXXXX"); empty when it cannot be made.
std::string MakeTempFolder(std::string pattern);

}  // namespace velmora::testing
