/*
 * Derives the fixed system folders from the machine root and creates folders below it.
 */
#include "platform/machine/machine_root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace velmora::machine {

std::string Root() {
  const char* env = std::getenv("VELMORA_ROOT");
  // An unset or empty VELMORA_ROOT gives "/", and stripping trailing slashes turns that into "",
  // so RegistryFolder() is "/etc/velmora"; "/srv/m/" gives "/srv/m".
  std::string root = env && *env ? env : "/";
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  // With no left piece the result is made absolute: JoinPath("", "x") is "/x".
  if (a.empty()) return b.empty() || b.front() == '/' ? b : "/" + b;
  std::string left = a;
  while (!left.empty() && left.back() == '/') left.pop_back();
  size_t skip = 0;
  while (skip < b.size() && b[skip] == '/') ++skip;
  return left + "/" + b.substr(skip);
}

std::string RegistryFolder() { return Root() + "/etc/velmora"; }
std::string PamConfigFolder() { return Root() + "/etc/pam.d"; }
std::string CommonAppDataFolder() { return Root() + "/var/lib"; }

bool EnsureFolder(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    // Parents above our own folders are ordinary system folders: leave them world-readable.
    if (!EnsureFolder(path.substr(0, slash), 0755)) return false;
  }
  // EEXIST is allowed for a folder made between the stat above and this call; the stat below
  // checks that what exists is a folder.
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return true;
}

}  // namespace velmora::machine
