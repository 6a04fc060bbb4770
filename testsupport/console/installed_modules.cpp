/*
 * Makes the machine root's modules and components folders, fills them with symbolic links (modules
 * pointing into the build's lib folder, lists to their given paths), then runs the build's
 * velmora-setup over both. Returns an empty string on success, else the reason for the first
 * failure.
 */
#include "testsupport/console/installed_modules.h"

#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"

namespace velmora::testing {

std::string InstallModules(const std::string& rootPath, const std::vector<std::string>& modules,
                           const std::vector<std::string>& lists) {
  const std::string moduleFolder = rootPath + "/modules";
  const std::string listFolder = rootPath + "/components";
  for (const std::string& folder : {moduleFolder, listFolder}) {
    // mkdir fails when a folder already exists, so this works only once for each root.
    if (::mkdir(folder.c_str(), 0755) != 0) return "cannot make " + folder;
  }
  for (const std::string& module : modules) {
    const std::string link = moduleFolder + "/" + module;
    if (::symlink(ModulePath(module).c_str(), link.c_str()) != 0) return "cannot link " + module;
  }
  for (const std::string& list : lists) {
    // When there is no '/', rfind returns npos and npos + 1 is 0, so the whole string is the name;
    // "a/b/x.list" gives "x.list".
    const std::string name = list.substr(list.rfind('/') + 1);
    if (::symlink(list.c_str(), (listFolder + "/" + name).c_str()) != 0) return "cannot link " + list;
  }
  const auto run = RunCommand({ProgramPath("velmora-setup"), "--modules", moduleFolder, "--components", listFolder});
  // The setup's stdout and stderr are added to the reason.
  if (run.exitCode != 0) return "velmora-setup failed: " + run.out + run.err;
  return {};
}

}  // namespace velmora::testing
