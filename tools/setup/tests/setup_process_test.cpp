// The installation step run as a program: it registers the modules of a folder, writes the
// plug-in lists from the list files, and a listed class is then created by its ProgID.
#include <gtest/gtest.h>

#include "service/monitor/pair/link_key.h"
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/activation.h"
#include "platform/com/tests/module/greeter.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/service/service_database.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::setup {
namespace {

using registry::HiveId;
using registry::Key;

// The two folders passed to the program with --modules and --components.
struct Folders {
  std::string modules;
  std::string components;
};

// Symlinks each named module from TEST_MODULE_DIR into the modules folder and writes `list` as the
// only list file, 10-test.list. It uses EXPECT so that a failed setup is recorded without stopping
// the test.
Folders MakeFolders(const testing::TempMachineRoot& root, const std::vector<std::string>& modules,
                    const std::string& list) {
  Folders f{root.path() + "/modules", root.path() + "/components"};
  ::mkdir(f.modules.c_str(), 0755);
  ::mkdir(f.components.c_str(), 0755);
  for (const auto& m : modules) {
    const std::string target = std::string(TEST_MODULE_DIR) + "/" + m;
    EXPECT_EQ(::symlink(target.c_str(), (f.modules + "/" + m).c_str()), 0);
  }
  EXPECT_TRUE(persist::WriteFileAtomic(f.components + "/10-test.list", list, 0644));
  return f;
}

std::string Component(const std::string& key, int n) {
  Key k;
  std::string value;
  if (!Key::Open(HiveId::LocalMachine, key, k).ok()) return "<no key>";
  if (!k.GetString("component" + std::to_string(n), value).ok()) return "<none>";
  return value;
}

TEST(SetupProcess, RegistersModulesWritesListsAndClassesActivateByProgId) {
  testing::TempMachineRoot root;
  // GreeterTwo is listed before GreeterOne to show that list order, not name order, sets the
  // numbering. NotInstalled belongs to no module, so it is skipped.
  const Folders f = MakeFolders(root, {"ComTest.so"},
                                "service Source ComTest.GreeterTwo\n"
                                "service Source ComTest.GreeterOne\n"
                                "console Source ComTest.NotInstalled\n");
  const auto run = testing::RunCommand({testing::ProgramPath("velmora-setup"), "--modules", f.modules,
                                        "--components", f.components});
  // A skipped ProgID is only reported on stderr; it does not fail the run.
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("not registered, so left out of the plug-in lists: ComTest.NotInstalled"), std::string::npos)
      << run.err;

  const std::string serviceSource = "Software\\Orrwick Software\\Velmora\\Source";
  EXPECT_EQ(Component(serviceSource, 1), "ComTest.GreeterTwo");
  EXPECT_EQ(Component(serviceSource, 2), "ComTest.GreeterOne");
  // Exactly two entries: the skipped one did not take a number.
  EXPECT_EQ(Component(serviceSource, 3), "<none>");
  // The console's Source key gets no component1, because its only ProgID was skipped.
  EXPECT_EQ(Component("Software\\Orrwick Software\\Tessaly\\Source", 1), "<none>");

  // The service's own values are put in place.
  Key service;
  std::string port;
  ASSERT_TRUE(Key::Open(HiveId::LocalMachine, "Software\\Orrwick Software\\Velmora", service).ok());
  ASSERT_TRUE(service.GetString("ServerPort", port).ok());
  // The default port, written because the key had none.
  EXPECT_EQ(port, "42555");

  // The service is in the service database, started on demand from the program beside setup.
  service::ServiceConfig config;
  ASSERT_TRUE(service::ReadServiceConfig("Velmora", config).ok());
  // The image path is the velmora program that sits beside velmora-setup in the build output.
  EXPECT_EQ(config.imagePath, testing::ProgramPath("velmora"));
  EXPECT_EQ(config.startType, service::StartType::Demand);

  com::Guid clsid;
  ASSERT_EQ(com::CLSIDFromProgID(Component(serviceSource, 1), &clsid), com::S_OK);
  com::ComPtr<ITestGreeter> greeter;
  ASSERT_EQ(com::CreateInstance(clsid, greeter), com::S_OK);
  int32_t id = 0;
  ASSERT_EQ(greeter->GetID(&id), com::S_OK);
  // component1 resolves to a class whose GetID gives 2, confirming it is GreeterTwo's.
  EXPECT_EQ(id, 2);
}

TEST(SetupProcess, RerunReplacesListsAndKeepsAdministratorValues) {
  testing::TempMachineRoot root;
  Key service;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "Software\\Orrwick Software\\Velmora", service).ok());
  // The port is set before the first run, so the default must not overwrite it.
  ASSERT_TRUE(service.SetString("ServerPort", "50000").ok());
  Folders f = MakeFolders(root, {"ComTest.so"},
                          "service Update ComTest.GreeterOne\nservice Update ComTest.GreeterTwo\n");
  const auto first = testing::RunCommand({testing::ProgramPath("velmora-setup"), "--modules", f.modules,
                                          "--components", f.components});
  ASSERT_EQ(first.exitCode, 0);
  // The first run makes the pair's link key and says so; the rerun keeps it.
  EXPECT_NE(first.out.find("high-availability link key created"), std::string::npos) << first.out;
  std::string why;
  const auto key = pair::LoadLinkKey(why);
  ASSERT_TRUE(key) << why;
  // The start type is changed between runs; the rerun finds an existing entry and must keep it.
  ASSERT_TRUE(service::SetServiceStartType("Velmora", service::StartType::Automatic).ok());
  // The list shrinks to one ProgID, so the rerun must remove the old component2.
  ASSERT_TRUE(persist::WriteFileAtomic(f.components + "/10-test.list",
                                       std::string("service Update ComTest.GreeterTwo\n"), 0644));
  ASSERT_EQ(testing::RunCommand({testing::ProgramPath("velmora-setup"), "--modules", f.modules, "--components",
                                 f.components}).exitCode, 0);
  const std::string update = "Software\\Orrwick Software\\Velmora\\Update";
  EXPECT_EQ(Component(update, 1), "ComTest.GreeterTwo");
  EXPECT_EQ(Component(update, 2), "<none>");
  std::string port;
  ASSERT_TRUE(service.GetString("ServerPort", port).ok());
  EXPECT_EQ(port, "50000");
  service::ServiceConfig config;
  ASSERT_TRUE(service::ReadServiceConfig("Velmora", config).ok());
  EXPECT_EQ(config.startType, service::StartType::Automatic);
  // The rerun leaves the link key as the first run made it.
  EXPECT_EQ(pair::LoadLinkKey(why), key);
}

TEST(SetupProcess, PutsThePamPolicyInPlaceAndKeepsTheAdministratorsOwn) {
  testing::TempMachineRoot root;
  const Folders f = MakeFolders(root, {"ComTest.so"}, "service Source ComTest.GreeterOne\n");
  const std::vector<std::string> setup = {testing::ProgramPath("velmora-setup"), "--modules", f.modules,
                                          "--components", f.components};
  const auto run = testing::RunCommand(setup);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string policy = root.path() + "/etc/pam.d/velmora";
  // The shipped policy comes from the build directory, the same place setup copies from.
  const auto shipped = persist::ReadTextFile(testing::BuildDir() + "/share/velmora/pam.d/velmora");
  ASSERT_TRUE(shipped.has_value());
  EXPECT_NE(shipped->find("auth     required  pam_unix.so"), std::string::npos);
  EXPECT_EQ(persist::ReadTextFile(policy), shipped);
  struct stat st {};
  ASSERT_EQ(::stat(policy.c_str(), &st), 0);
  // The copy is made with mode 0644, not inherited from the shipped file.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Stands in for an administrator's own policy, which a rerun must leave untouched.
  ASSERT_TRUE(persist::WriteFileAtomic(policy, std::string("auth required pam_deny.so\n"), 0644));
  ASSERT_EQ(testing::RunCommand(setup).exitCode, 0);
  EXPECT_EQ(persist::ReadTextFile(policy), "auth required pam_deny.so\n");
}

TEST(SetupProcess, AModuleWithoutEntryPointsIsReportedAndFailsTheStep) {
  testing::TempMachineRoot root;
  // ComNoEntry.so sorts before ComTest.so, so its failure comes first and must not stop the next
  // module from being registered.
  const Folders f = MakeFolders(root, {"ComNoEntry.so", "ComTest.so"}, "service Source ComTest.GreeterOne\n");
  const auto run = testing::RunCommand({testing::ProgramPath("velmora-setup"), "--modules", f.modules,
                                        "--components", f.components});
  // The lists are still written; the exit code of 1 comes from the failure count checked at the
  // end of the run.
  EXPECT_EQ(run.exitCode, 1);
  // The message is the loader's text, printed on stdout beside the module's path.
  EXPECT_NE(run.out.find("ComNoEntry.so: no DllRegisterServer"), std::string::npos) << run.out;
  // The good module is still registered and listed.
  EXPECT_EQ(Component("Software\\Orrwick Software\\Velmora\\Source", 1), "ComTest.GreeterOne");
}

}  // namespace
}  // namespace velmora::setup
