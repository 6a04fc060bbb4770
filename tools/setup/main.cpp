// velmora-setup: the installation step. Registers the plug-in modules, writes the plug-in lists
// of the service and the console, and puts the service's registry values and its entry in the
// service database in place where they are missing, the service's PAM policy where PAM looks for
// it, and the pair's link key and the console's first password where there are none.
//
//   velmora-setup [--modules DIR] [--components DIR] [--unregister]
//
// Paths default to the installed layout beside this program: <prefix>/lib/velmora and
// <prefix>/share/velmora/components. The machine root comes from VELMORA_ROOT.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/arguments/program_arguments.h"
#include "platform/registry/registry.h"
#include "platform/service/service_database.h"
#include "plugins/common/component_list.h"
#include "service/engine/settings/console_password_file.h"
#include "service/monitor/pair/link_key.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"
#include "tools/setup/pam_policy.h"

namespace {

using namespace velmora;

std::string PrefixOfThisProgram() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "/usr";
  std::string path(self, static_cast<size_t>(n));
  path.resize(path.rfind('/'));        // .../bin
  return path.substr(0, path.rfind('/'));  // prefix
}

// The service's own values, written only when missing so that an administrator's change stays.
bool WriteDefaultValues(std::string& error) {
  const auto status = registry::EditHive(registry::HiveId::LocalMachine, [](registry::Hive& hive, bool& changed) {
    auto& service = hive.CreateKey(setup::kServiceKey);
    for (const auto& [name, text] : {std::pair{"ServerPort", "42555"}, std::pair{"ServerIP", "127.0.0.1"}}) {
      if (!service.Find(name)) {
        service.values.emplace_back(name, registry::Value::String(text));
        changed = true;
      }
    }
    for (const std::string_view kind : plugins::kPluginKinds) {
      hive.CreateKey(std::string(setup::kServiceKey) + "\\" + std::string(kind));
      hive.CreateKey(std::string(setup::kConsoleKey) + "\\" + std::string(kind));
    }
    changed = true;
    return registry::Status();
  });
  if (!status.ok()) error = status.message();
  return status.ok();
}

// The Velmora service in the service database, started on demand from the installed program,
// so that hollisk can start, stop and delete it. An existing entry is the administrator's.
bool RegisterService(const std::string& prefix, std::string& error) {
  std::string image = prefix + "/bin/velmora";
  if (image.find_first_of(" \t") != std::string::npos) image = "\"" + image + "\"";
  bool created = false;
  const auto status =
      service::CreateServiceEntry("Velmora", {image, service::StartType::Demand, false}, created);
  if (!status.ok()) error = status.message();
  return status.ok();
}

constexpr arguments::ProgramUsage kUsage{
    "velmora-setup", "[--modules DIR] [--components DIR] [--unregister]",
    "Registers the plug-in modules found in DIR (default <prefix>/lib/velmora), writes the plug-in\n"
    "lists of the service and the console from the component lists (default\n"
    "<prefix>/share/velmora/components), and puts the service's settings, its service entry, its\n"
    "PAM policy, the high-availability link key and the console password in place where they are\n"
    "missing. --unregister unregisters the modules. The machine root is VELMORA_ROOT (default /)."};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto done = arguments::AnswerHelpOrVersion(kUsage, args, std::cout)) return *done;
  const std::string prefix = PrefixOfThisProgram();
  std::string modules = prefix + "/lib/velmora";
  std::string components = prefix + "/share/velmora/components";
  bool unregister = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--modules" && i + 1 < argc) {
      modules = argv[++i];
    } else if (arg == "--components" && i + 1 < argc) {
      components = argv[++i];
    } else if (arg == "--unregister") {
      unregister = true;
    } else {
      return arguments::RefuseArgument(kUsage, arg, std::cerr);
    }
  }

  int failures = 0;
  for (const std::string& path : setup::ListModules(modules)) {
    const auto result = setup::RegisterModule(path, unregister);
    std::printf("%s %s: %s\n", unregister ? "unregister" : "register", path.c_str(),
                result.ok ? "ok" : result.message.c_str());
    if (!result.ok) ++failures;
  }
  if (unregister) return failures ? 1 : 0;

  std::string error;
  std::vector<setup::ComponentEntry> entries;
  if (!setup::ReadComponentLists(components, entries, error)) {
    std::fprintf(stderr, "velmora-setup: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> skipped;
  if (!setup::WriteComponentLists(entries, skipped, error) || !WriteDefaultValues(error) ||
      !RegisterService(prefix, error) || !setup::InstallPamPolicy(prefix + "/share/velmora/pam.d/velmora", error)) {
    std::fprintf(stderr, "velmora-setup: %s\n", error.c_str());
    return 1;
  }
  if (!skipped.empty()) {
    std::string names;
    for (const std::string& progId : skipped) names += (names.empty() ? "" : ", ") + progId;
    std::fprintf(stderr, "velmora-setup: not registered, so left out of the plug-in lists: %s\n", names.c_str());
  }
  std::printf("registry written under %s\n", machine::RegistryFolder().c_str());
  // The high-availability pair's key: made once, then copied by the administrator to the peer.
  switch (pair::CreateLinkKeyIfMissing(error)) {
    case persist::Creation::kCreated:
      std::printf("high-availability link key created: %s (copy it to the other service of the pair)\n",
                  pair::LinkKeyPath().c_str());
      break;
    case persist::Creation::kExists: break;
    case persist::Creation::kFailed:
      std::fprintf(stderr, "velmora-setup: no high-availability link key: %s\n", error.c_str());
      ++failures;
      break;
  }
  // The console's first password: a console logs in with it, and may change it afterwards.
  switch (engine::CreateConsolePasswordFileIfMissing(error)) {
    case persist::Creation::kCreated:
      std::printf("console password created: %s (readable only by this user; the console's Setup page takes it)\n",
                  engine::ConsolePasswordPath().c_str());
      break;
    case persist::Creation::kExists:
      std::printf("console password: %s\n", engine::ConsolePasswordPath().c_str());
      break;
    case persist::Creation::kFailed:
      std::fprintf(stderr, "velmora-setup: no console password: %s\n", error.c_str());
      ++failures;
      break;
  }
  return failures ? 1 : 0;
}
