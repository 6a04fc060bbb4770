// The local service control manager's answers that need no service process: the status it
// derives from the pid and status files, the database lock, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/service/local_service_manager.h"
#include "platform/service/pid_file.h"
#include "testsupport/temp_root.h"

namespace velmora::service {
namespace {

using Code = ControlStatus::Code;

// Fixture with a temporary machine root, its run folder and an open manager. Members are destroyed
// in reverse order, so the held pid files go first, then the manager, and the root last.
class LocalServiceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine::EnsureFolder(RunFolder(), 0755));
    manager_ = OpenManager();
    ASSERT_NE(manager_, nullptr);
  }
  static std::unique_ptr<LocalServiceManager> OpenManager() {
    ControlStatus why;
    LocalServiceManagerOptions options;
    // With unit management off, no test here runs systemctl or depends on the host's init system.
    options.manageUnits = false;
    return LocalServiceManager::Open(why, options);
  }
  // Creates a demand-start entry; only the call's success is asserted, not the created flag.
  void Install(const std::string& name, const std::string& image = "/usr/bin/velmora") {
    bool created = false;
    ASSERT_TRUE(CreateServiceEntry(name, {image, StartType::Demand, false}, created).ok());
  }
  // A service counts as installed while its config can still be read back.
  bool Installed(const std::string& name) {
    ServiceConfig config;
    return ReadServiceConfig(name, config).ok();
  }
  // Makes the service look running: its pid file held by this process.
  void HoldPidFile(const std::string& name) {
    // Held pid files live in pidFiles_ until the fixture ends or a test clears it; Acquire returns
    // 0 when it took the file.
    pidFiles_.push_back(std::make_unique<PidFile>());
    ASSERT_EQ(pidFiles_.back()->Acquire(PidFilePath(name)), 0);
  }

  testing::TempMachineRoot root_;
  std::unique_ptr<LocalServiceManager> manager_;
  std::vector<std::unique_ptr<PidFile>> pidFiles_;
};

// One row of the status table: whether this process holds the pid file, and the status file
// written beforehand, if any.
struct QueryCase {
  const char* label;
  bool held;
  std::optional<ServiceStatus> file;  // the status file as the service left it
  ServiceStatus expected;             // pid -1 stands for ours
};

class StatusQuery : public LocalServiceManagerTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(StatusQuery, FollowsThePidFileLockAndTheReportedStatus) {
  const QueryCase& c = GetParam();
  const int self = ::getpid();
  if (c.file) {
    ServiceStatus file = *c.file;
    // -1 becomes this process's pid, which a static table cannot name.
    if (file.pid == -1) file.pid = self;
    ASSERT_TRUE(WriteServiceStatus("Velmora", file));
  }
  if (c.held) HoldPidFile("Velmora");
  ServiceStatus expected = c.expected;
  if (expected.pid == -1) expected.pid = self;
  // Preset to 9s so that any field QueryStatus leaves unset shows as a mismatch.
  ServiceStatus status{ServiceState::Running, 9, 9, 9};
  ASSERT_TRUE(manager_->QueryStatus("Velmora", status).ok());
  EXPECT_EQ(status, expected);
}

// Without the held pid file the service is Stopped, even if its status file says Running. With it,
// a status file is reported as written only when its pid is ours and it does not say Stopped.
// Otherwise QueryStatus gives StartPending, 0 and kStartWaitHintMs.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusQuery,
    ::testing::Values(
        QueryCase{"NeverStarted", false, std::nullopt, {ServiceState::Stopped, 0, 0, 0}},
        QueryCase{"Died", false, ServiceStatus{ServiceState::Running, 0, 0, 4242}, {ServiceState::Stopped, 0, 0, 0}},
        QueryCase{"JustTookItsPidFile", true, std::nullopt, {ServiceState::StartPending, 0, kStartWaitHintMs, -1}},
        QueryCase{"StatusOfTheLastRun", true, ServiceStatus{ServiceState::Stopped, 0, 0, -1},
                  {ServiceState::StartPending, 0, kStartWaitHintMs, -1}},
        QueryCase{"StatusOfAnotherProcess", true, ServiceStatus{ServiceState::Running, 0, 0, 1},
                  {ServiceState::StartPending, 0, kStartWaitHintMs, -1}},
        QueryCase{"Starting", true, ServiceStatus{ServiceState::StartPending, 2, 10000, -1},
                  {ServiceState::StartPending, 2, 10000, -1}},
        QueryCase{"Running", true, ServiceStatus{ServiceState::Running, 0, 0, -1}, {ServiceState::Running, 0, 0, -1}},
        QueryCase{"Stopping", true, ServiceStatus{ServiceState::StopPending, 3, 15000, -1},
                  {ServiceState::StopPending, 3, 15000, -1}}),
    [](const auto& param) { return std::string(param.param.label); });

// A hive whose section header is never closed makes Open return null, and the reason names the
// service database.
TEST_F(LocalServiceManagerTest, ADamagedRegistryCannotBeOpened) {
  ASSERT_TRUE(machine::EnsureFolder(machine::RegistryFolder(), 0755));
  ASSERT_TRUE(persist::WriteFileAtomic(registry::HiveFile(registry::HiveId::LocalMachine),
                                       std::string("[System\n"), 0644));
  ControlStatus why;
  EXPECT_EQ(LocalServiceManager::Open(why), nullptr);
  EXPECT_NE(why.message().find("cannot open the service database"), std::string::npos) << why.message();
}

TEST_F(LocalServiceManagerTest, TheDatabaseLockKeepsOthersFromLockingAndStarting) {
  Install("Velmora");
  ASSERT_TRUE(manager_->LockDatabase().ok());
  ASSERT_TRUE(manager_->LockDatabase().ok());  // taking it again is harmless
  auto other = OpenManager();
  // A second manager on the same root is refused both the lock and a start while the first manager
  // holds the lock.
  EXPECT_EQ(other->LockDatabase().code(), Code::DatabaseLocked);
  EXPECT_EQ(other->StartService("Velmora").code(), Code::DatabaseLocked);
  manager_->UnlockDatabase();
  EXPECT_TRUE(other->LockDatabase().ok());
  other.reset();  // closing the manager lets go of its lock
  EXPECT_TRUE(manager_->LockDatabase().ok());
}

// Each refusal here is decided from the name, the entry or the pid file, so no image is run.
TEST_F(LocalServiceManagerTest, RefusalsBeforeAnyProgramStarts) {
  Install("Relative", "velmora");
  Install("Empty", "");
  Install("Marked");
  ASSERT_TRUE(MarkServiceForDeletion("Marked").ok());
  Install("Running");
  HoldPidFile("Running");
  HoldPidFile("Marked");  // still running, so its entry stays

  // Marked holds its pid file yet gets MarkedForDeletion, not AlreadyRunning, so the mark is
  // checked first.
  const struct {
    const char* name;
    Code start;
  } cases[] = {
      {"Missing", Code::NotInstalled},     {"../x", Code::InvalidName},
      {"Relative", Code::BadImagePath},    {"Empty", Code::BadImagePath},
      {"Running", Code::AlreadyRunning},  {"Marked", Code::MarkedForDeletion},
  };
  for (const auto& c : cases) EXPECT_EQ(manager_->StartService(c.name).code(), c.start) << c.name;

  EXPECT_EQ(manager_->OpenService("Missing").code(), Code::NotInstalled);
  EXPECT_EQ(manager_->ChangeStartType("Missing", StartType::Automatic).code(), Code::NotInstalled);
  EXPECT_EQ(manager_->DeleteService("Missing").code(), Code::NotInstalled);
  EXPECT_EQ(manager_->StopService("Missing").code(), Code::NotInstalled);
  ServiceStatus status;
  // Names are checked on queries too: a slash is refused as InvalidName.
  EXPECT_EQ(manager_->QueryStatus("a/b", status).code(), Code::InvalidName);
}

TEST_F(LocalServiceManagerTest, AServiceMarkedForDeletionTakesNoStartAndNoChange) {
  // The marked service is the one holding the pid file: it still runs.
  Install("Velmora");
  HoldPidFile("Velmora");
  // Deleting a running service only marks it: the entry stays and can still be opened.
  ASSERT_TRUE(manager_->DeleteService("Velmora").ok());
  ASSERT_TRUE(manager_->OpenService("Velmora").ok());
  EXPECT_EQ(manager_->ChangeStartType("Velmora", StartType::Automatic).code(), Code::MarkedForDeletion);
  EXPECT_TRUE(manager_->DeleteService("Velmora").ok());  // already marked: nothing more to do
  // Releasing the pid file makes the service look stopped; from then on a start is refused as
  // NotInstalled and the config is gone.
  pidFiles_.clear();
  EXPECT_EQ(manager_->StartService("Velmora").code(), Code::NotInstalled);
  EXPECT_FALSE(Installed("Velmora"));
}

// A stopped service has no process to wait for, so deletion removes the entry at once. The start
// type change is read back from the stored config first.
TEST_F(LocalServiceManagerTest, DeletingAStoppedServiceRemovesItAtOnce) {
  Install("Velmora");
  ASSERT_TRUE(manager_->ChangeStartType("Velmora", StartType::Automatic).ok());
  ServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_EQ(config.startType, StartType::Automatic);
  ASSERT_TRUE(manager_->DeleteService("Velmora").ok());
  EXPECT_FALSE(Installed("Velmora"));
}

TEST_F(LocalServiceManagerTest, StopIsRefusedWhenNotRunningOrStillStarting) {
  Install("Velmora");
  EXPECT_EQ(manager_->StopService("Velmora").code(), Code::NotRunning);
  HoldPidFile("Velmora");  // start-pending: no status written yet
  // A held pid file with no status written yet counts as start-pending, which takes no stop.
  EXPECT_EQ(manager_->StopService("Velmora").code(), Code::CannotAcceptControl);
  ASSERT_TRUE(WriteServiceStatus("Velmora", {ServiceState::StopPending, 1, 15000, ::getpid()}));
  // The last status field is the pid, here ours, so the manager sees this very process already
  // stopping.
  EXPECT_TRUE(manager_->StopService("Velmora").ok());  // already stopping
}

}  // namespace
}  // namespace velmora::service
