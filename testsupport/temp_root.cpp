/*
 * Provides test folders. RemoveTree deletes a tree bottom-up and MakeTempFolder makes a uniquely
 * named folder. TempMachineRoot makes one, points VELMORA_ROOT at it, and on destruction restores
 * the variable's earlier value (or unsets it) before deleting the folder.
 */
#include "testsupport/temp_root.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace velmora::testing {

// FTW_DEPTH visits contents before their folder, so each folder is empty when removed. FTW_PHYS
// removes symbolic links themselves instead of following them.
void RemoveTree(const std::string& path) {
  ::nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

std::string MakeTempFolder(std::string pattern) {
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

TempMachineRoot::TempMachineRoot() {
  std::string pattern = "/tmp/velmora-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (const char* old = std::getenv("VELMORA_ROOT")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  ::setenv("VELMORA_ROOT", path_.c_str(), 1);
}

TempMachineRoot::~TempMachineRoot() {
  if (hadPrevious_) {
    ::setenv("VELMORA_ROOT", previous_.c_str(), 1);
  } else {
    ::unsetenv("VELMORA_ROOT");
  }
  // When VELMORA_KEEP_TEST_ROOT is set, the folder is left in place.
  if (!std::getenv("VELMORA_KEEP_TEST_ROOT")) RemoveTree(path_);
}

std::string TempMachineRoot::DataFolder() const {
  return path_ + "/var/lib/Orrwick Software/Velmora.4.3/Data/";
}

std::string TempMachineRoot::LogFolder() const {
  return path_ + "/var/lib/Orrwick Software/Velmora.4.3/Log/";
}

}  // namespace velmora::testing
