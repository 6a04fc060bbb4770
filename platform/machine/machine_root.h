#pragma once
// The machine root stands in for the fixed places of a Windows machine: everything the system
// keeps on disk lives below it. VELMORA_ROOT selects it (default "/"), so tests and a local
// installation run under a folder of their own.

#include <string>

namespace velmora::machine {

// The machine root without a trailing slash ("" for "/").
std::string Root();
// Where the registry files live: <root>/etc/velmora.
std::string RegistryFolder();
// Where PAM looks for the policies of services: <root>/etc/pam.d.
std::string PamConfigFolder();
// The common application data folder: <root>/var/lib.
std::string CommonAppDataFolder();

// Creates `path` and its missing parents. Folders this creates get `mode`; an existing folder
// keeps its mode. Returns false when the path cannot be created or is not a folder.
bool EnsureFolder(const std::string& path, unsigned mode = 0700);

// Joins two path pieces with exactly one slash between them.
std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace velmora::machine
