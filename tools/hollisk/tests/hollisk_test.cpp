// hollisk's command line and step sequence against a fake service control manager and machine:
// what each step calls, in which order, what it writes and the exit code.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <sstream>

#include "tools/hollisk/hollisk.h"

namespace velmora::hollisk {
namespace {

using service::ControlStatus;
using service::ServiceState;
using service::ServiceStatus;
using Code = ControlStatus::Code;
using Log = std::vector<std::string>;

// What the fake manager answers; shared by every manager the tool opens.
struct FakeServices {
  // Points into FakeSystem::log, set by its constructor, so the manager's calls and the system's
  // calls interleave in one log in the order they happened.
  Log* log = nullptr;
  // Each status is what the matching manager call returns. A default-constructed status is the
  // same one the fake returns for success, so a test only sets the call it wants to fail.
  ControlStatus open, start, stop, change, remove;
  // QueryStatus answers in turn (nullopt: the query fails); once used up, the service's state.
  std::deque<std::optional<ServiceStatus>> queries;
  // A successful start sets this to Running and a successful stop sets it to Stopped. QueryStatus
  // reports it once the queue of queries is empty.
  ServiceState state = ServiceState::Stopped;
};

class FakeManager final : public service::ServiceManager {
 public:
  // Holds a reference, so the FakeServices, owned by FakeSystem, must outlive every manager the
  // tool opens.
  explicit FakeManager(FakeServices& s) : s_(s) {}
  // Logging on destruction shows in the log when the tool releases each manager.
  ~FakeManager() override { Note("close-manager"); }
  // Always succeeds; only the call is recorded.
  ControlStatus LockDatabase() override { return Note("lock"), ControlStatus(); }
  void UnlockDatabase() override { Note("unlock"); }
  // Setting open to NotInstalled makes every step fail at this call, before its own request is
  // made.
  ControlStatus OpenService(const std::string& name) override { return Note("open " + name), s_.open; }
  ControlStatus StartService(const std::string&) override {
    Note("start");
    // A refused start leaves the state as it was.
    if (s_.start.ok()) s_.state = ServiceState::Running;
    return s_.start;
  }
  ControlStatus StopService(const std::string&) override {
    Note("stop");
    if (s_.stop.ok()) s_.state = ServiceState::Stopped;
    return s_.stop;
  }
  ControlStatus QueryStatus(const std::string&, ServiceStatus& out) override {
    Note("query");
    if (s_.queries.empty()) {
      // With the queue used up, the answer has check point 0 and wait hint 0, so a wait ends as
      // soon as the state matches.
      out = ServiceStatus{s_.state, 0, 0, 42};
      return {};
    }
    const auto next = s_.queries.front();
    s_.queries.pop_front();
    // A nullopt entry makes this query fail with SystemError and "status unreadable".
    if (!next) return {Code::SystemError, "status unreadable"};
    out = *next;
    return {};
  }
  ControlStatus ChangeStartType(const std::string&, service::StartType type) override {
    // Any start type other than Automatic is logged as "demand".
    Note(type == service::StartType::Automatic ? "automatic" : "demand");
    return s_.change;
  }
  ControlStatus DeleteService(const std::string&) override { return Note("delete"), s_.remove; }

 private:
  void Note(const std::string& call) { s_.log->push_back(call); }
  FakeServices& s_;
};

class FakeSystem final : public System {
 public:
  // Links the shared services to this log. It must run before any manager is made, since
  // FakeManager::Note writes through the pointer.
  FakeSystem() { services.log = &log; }
  // "open-manager" is logged even when the open fails. The failure is returned as nullptr, with
  // the reason in why.
  std::unique_ptr<service::ServiceManager> OpenServiceManager(ControlStatus& why) override {
    log.push_back("open-manager");
    if (!managerOpens) {
      why = {Code::SystemError, "cannot open the service database: damaged"};
      return nullptr;
    }
    return std::make_unique<FakeManager>(services);
  }
  void Sleep(uint32_t ms) override {
    log.push_back("sleep " + std::to_string(ms));
    // Moving the fake clock forward instead of sleeping makes waits finish at once. Every timeout
    // is measured in these fake milliseconds through TickCount.
    now += ms;
  }
  uint64_t TickCount() override { return now; }
  registry::Status ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                                      std::string& out) override {
    // Only Velmora's UninstallString answers, and only when uninstallString holds a value.
    // Anything else is NotFound, which the tool reports as no registered uninstaller.
    if (keyPath != "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora" ||
        valueName != "UninstallString" || !uninstallString)
      return {registry::Status::Code::NotFound, "no registry key " + keyPath};
    out = *uninstallString;
    return {};
  }
  process::StartResult RunAndWait(const std::string& commandLine) override {
    // Records the command line and returns the configured result without starting anything.
    log.push_back("run " + commandLine);
    return uninstaller;
  }

  Log log;
  FakeServices services;
  bool managerOpens = true;
  uint64_t now = 1000000;
  std::optional<std::string> uninstallString;
  // The default result is the same as kExitedZero, a run that ended normally with exit code 0.
  process::StartResult uninstaller{true, 0, 77, true, 0, false};
};

struct Outcome {
  std::string out;
  std::string err;
  int exitCode = 0;
};

// Prepends the program name as args[0], as main does, and captures both streams as strings.
Outcome RunTool(FakeSystem& system, std::vector<std::string> args) {
  args.insert(args.begin(), "hollisk");
  std::ostringstream out, err;
  const int code = Run(args, system, out, err);
  return {out.str(), err.str(), code};
}

// The stop step holds the database lock around stop and query, unlocks, and then sleeps 500 ms
// before closing the manager. The automatic step also locks, while start and delete do not, and
// neither of them sleeps after its request.
const Log kStopCalls = {"open-manager", "lock", "open Velmora", "stop", "query", "unlock", "sleep 500", "close-manager"};
const Log kStartCalls = {"open-manager", "open Velmora", "start", "query", "close-manager"};
const Log kAutomaticCalls = {"open-manager", "lock", "open Velmora", "automatic", "unlock", "close-manager"};
const Log kDeleteCalls = {"open-manager", "open Velmora", "delete", "close-manager"};

// Concatenates call lists in order, for runs with more than one step.
Log Join(std::initializer_list<Log> parts) {
  Log all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct ArgumentCase {
  const char* label;
  std::vector<std::string> args;  // after the program name
  std::string out;
  int exitCode;
  Log calls;
};

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, SelectTheStepsTheirOutputAndTheExitCode) {
  const ArgumentCase& c = GetParam();
  FakeSystem system;
  // Starts from a running service. Since the fake stop and start set the state themselves, each
  // listed step reaches its target with a single query.
  system.services.state = ServiceState::Running;
  const Outcome result = RunTool(system, c.args);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(system.log, c.calls);
  // Standard error is only checked on success, because the refused runs write their usage or
  // reason there.
  if (c.exitCode == 0) {
    EXPECT_EQ(result.err, "");
  }
}

// 65 characters is too long for a service name: the NameTooLong case expects it to be refused
// before any call.
const std::string kLongName(65, 'v');

// /cStart shows the first character is never looked at. -cpause opens and closes a manager without
// any request, while -xstop, capital family letters and arguments shorter than two characters open
// nothing. An unknown uninstall word is ignored too.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ArgumentCase{"NoArguments", {}, "", -1, {}},
        ArgumentCase{"NameOnly", {"Velmora"}, "", 0, {}},
        ArgumentCase{"Stop", {"Velmora", "-cstop"}, "Stoping NT Service...OK!\n", 0, kStopCalls},
        ArgumentCase{"StopInCapitals", {"Velmora", "-cSTOP"}, "Stoping NT Service...OK!\n", 0, kStopCalls},
        ArgumentCase{"Start", {"Velmora", "-cstart"}, "Starting NT Service...OK!\n", 0, kStartCalls},
        ArgumentCase{"FirstCharacterNotExamined", {"Velmora", "/cStart"}, "Starting NT Service...OK!\n", 0,
                     kStartCalls},
        ArgumentCase{"Automatic", {"Velmora", "-cAutomatic"}, "Set NT Service Startup Type to Automatic...OK!\n", 0,
                     kAutomaticCalls},
        ArgumentCase{"Delete", {"Velmora", "-cdelete"}, "Delete NT Service...OK!\n", 0, kDeleteCalls},
        ArgumentCase{"StopThenStartInOrder", {"Velmora", "-cstop", "-cstart"},
                     "Stoping NT Service...OK!\nStarting NT Service...OK!\n", 0, Join({kStopCalls, kStartCalls})},
        ArgumentCase{"UnknownControlWord", {"Velmora", "-cpause"}, "", 0, {"open-manager", "close-manager"}},
        ArgumentCase{"ControlWordMustMatchWhole", {"Velmora", "-cstopnow"}, "", 0, {"open-manager", "close-manager"}},
        ArgumentCase{"OtherFamily", {"Velmora", "-xstop"}, "", 0, {}},
        ArgumentCase{"FamilyLetterIsLowerCase", {"Velmora", "-Cstop", "-Uuninstall"}, "", 0, {}},
        ArgumentCase{"ShortArgumentsIgnored", {"Velmora", "-", "c", ""}, "", 0, {}},
        ArgumentCase{"UnknownUninstallWord", {"Velmora", "-uremove"}, "", 0, {}},
        ArgumentCase{"UnsafeName", {"../Velmora", "-cstart"}, "", -1, {}},
        ArgumentCase{"EmptyName", {"", "-cstart"}, "", -1, {}},
        ArgumentCase{"NameTooLong", {kLongName, "-cstart"}, "", -1, {}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(Refusals, SayWhyOnStandardError) {
  FakeSystem system;
  // A missing name gives the usage line; "a/b" is refused as an invalid name.
  EXPECT_NE(RunTool(system, {}).err.find("usage: hollisk <service name>"), std::string::npos);
  EXPECT_NE(RunTool(system, {"a/b", "-cstop"}).err.find("invalid service name"), std::string::npos);
}

// --help, --version and an unknown option written with two dashes are dealt with before any
// step runs, wherever they stand.
TEST(Options, AreDealtWithBeforeAnyStep) {
  // --version and --stop follow a valid step, yet the empty log shows that no step ran and no
  // manager was opened.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "usage: hollisk <service name> [-cstop]", ""},
      {{"Velmora", "-cstop", "--version"}, 0, "hollisk ", ""},
      {{"Velmora", "-cstop", "--stop"}, 2, "", "hollisk: unknown argument '--stop'\nusage: hollisk <service name>"},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    const Outcome result = RunTool(system, c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back();
    // Only the start of each stream is compared, since the text that follows the usage or the
    // version is not fixed here.
    EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    EXPECT_TRUE(system.log.empty()) << c.args.back();
  }
}

// The uninstall step needs no manager, so it runs and reports OK first. The failed open at -cstart
// then ends the run: "Starting NT Service..." is never written and -cstop is not attempted.
TEST(ManagerOpen, AFailureEndsTheRunAtOnceWithoutOutput) {
  FakeSystem system;
  system.uninstallString = "/usr/sbin/velmora-uninstall";
  system.managerOpens = false;
  const Outcome result = RunTool(system, {"Velmora", "-uuninstall", "-cstart", "-cstop"});
  EXPECT_EQ(result.out, "Run uninstaller...OK!\n");
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.err, "hollisk: cannot open the service database: damaged\n");
  EXPECT_EQ(system.log, (Log{"run /usr/sbin/velmora-uninstall", "open-manager"}));
}

struct FailureCase {
  const char* label;
  std::string step;
  std::function<void(FakeSystem&)> arrange;
  std::string out;
  std::string err;  // "" when the step worked
  Log calls;
};

class StepFailures : public ::testing::TestWithParam<FailureCase> {};

// A case with an empty err worked, so it expects exit code 0 and nothing on standard error. Any
// other case expects "hollisk: " plus err on one line and -1.
TEST_P(StepFailures, AreReportedInsteadOfOk) {
  const FailureCase& c = GetParam();
  FakeSystem system;
  c.arrange(system);
  const Outcome result = RunTool(system, {"Velmora", c.step});
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err.empty() ? "" : "hollisk: " + c.err + "\n");
  EXPECT_EQ(result.exitCode, c.err.empty() ? 0 : -1);
  EXPECT_EQ(system.log, c.calls);
}

// The reason text is what the tool prints after "hollisk: ".
ControlStatus NotInstalled() { return {Code::NotInstalled, "Velmora is not installed"}; }

// NotInstalled at open still gives unlock and the 500 ms sleep for stop, and unlock alone for
// automatic. AlreadyRunning on start and NotRunning on stop count as OK. StartEndsStopped waits
// through one pending answer and then fails because the state reached is Stopped, not Running.
INSTANTIATE_TEST_SUITE_P(
    Table, StepFailures,
    ::testing::Values(
        FailureCase{"StopNotInstalled", "-cstop", [](FakeSystem& s) { s.services.open = NotInstalled(); },
                    "Stoping NT Service...Error!\n", "Velmora is not installed",
                    {"open-manager", "lock", "open Velmora", "unlock", "sleep 500", "close-manager"}},
        FailureCase{"StartNotInstalled", "-cstart", [](FakeSystem& s) { s.services.open = NotInstalled(); },
                    "Starting NT Service...Error!\n", "Velmora is not installed",
                    {"open-manager", "open Velmora", "close-manager"}},
        FailureCase{"AutomaticNotInstalled", "-cautomatic", [](FakeSystem& s) { s.services.open = NotInstalled(); },
                    "Set NT Service Startup Type to Automatic...Error!\n", "Velmora is not installed",
                    {"open-manager", "lock", "open Velmora", "unlock", "close-manager"}},
        FailureCase{"DeleteNotInstalled", "-cdelete", [](FakeSystem& s) { s.services.open = NotInstalled(); },
                    "Delete NT Service...Error!\n", "Velmora is not installed",
                    {"open-manager", "open Velmora", "close-manager"}},
        FailureCase{"StartFails", "-cstart",
                    [](FakeSystem& s) { s.services.start = {Code::StartFailed, "Velmora exited with code 1"}; },
                    "Starting NT Service...Error!\n", "Velmora exited with code 1",
                    {"open-manager", "open Velmora", "start", "close-manager"}},
        FailureCase{"StartWhileRunning", "-cstart",
                    [](FakeSystem& s) { s.services.start = {Code::AlreadyRunning, "Velmora is already running"}; },
                    "Starting NT Service...OK!\n", "", {"open-manager", "open Velmora", "start", "close-manager"}},
        FailureCase{"StartEndsStopped", "-cstart",
                    [](FakeSystem& s) {
                      // The hint of 10000 ms gives one sleep of 1000 ms, a tenth of the hint,
                      // before the Stopped answer.
                      s.services.queries = {ServiceStatus{ServiceState::StartPending, 0, 10000, 42},
                                            ServiceStatus{ServiceState::Stopped, 0, 0, 0}};
                    },
                    "Starting NT Service...Error!\n", "Velmora is stopped, not running",
                    {"open-manager", "open Velmora", "start", "query", "sleep 1000", "query", "close-manager"}},
        FailureCase{"StartStatusUnreadable", "-cstart", [](FakeSystem& s) { s.services.queries = {std::nullopt}; },
                    "Starting NT Service...Error!\n", "status unreadable", kStartCalls},
        FailureCase{"StopWhileStopped", "-cstop",
                    [](FakeSystem& s) { s.services.stop = {Code::NotRunning, "Velmora is not running"}; },
                    "Stoping NT Service...OK!\n", "", kStopCalls},
        FailureCase{"StopRequestRefused", "-cstop",
                    [](FakeSystem& s) {
                      // The service stays Running because a refused stop does not change the
                      // fake's state. The step fails on the request's own status after a single
                      // query.
                      s.services.state = ServiceState::Running;
                      s.services.stop = {Code::SystemError, "cannot send the stop request to Velmora: denied"};
                    },
                    "Stoping NT Service...Error!\n", "cannot send the stop request to Velmora: denied", kStopCalls},
        FailureCase{"AutomaticRefused", "-cautomatic",
                    [](FakeSystem& s) { s.services.change = {Code::MarkedForDeletion, "Velmora is marked for deletion"}; },
                    "Set NT Service Startup Type to Automatic...Error!\n", "Velmora is marked for deletion",
                    kAutomaticCalls},
        FailureCase{"DeleteFails", "-cdelete",
                    [](FakeSystem& s) { s.services.remove = {Code::SystemError, "registry not writable"}; },
                    "Delete NT Service...Error!\n", "registry not writable", kDeleteCalls}),
    [](const auto& param) { return std::string(param.param.label); });

// The failed start does not stop the uninstall step from running and reporting OK. The exit code
// stays -1 even though the last step worked.
TEST(StepFailures, LaterStepsStillRunAndTheExitCodeStaysFailed) {
  FakeSystem system;
  system.services.open = NotInstalled();
  system.uninstallString = "/usr/sbin/velmora-uninstall";
  const Outcome result = RunTool(system, {"Velmora", "-cstart", "-uuninstall"});
  EXPECT_EQ(result.out, "Starting NT Service...Error!\nRun uninstaller...OK!\n");
  EXPECT_EQ(result.exitCode, -1);
}

// Builds a status with the given check point and wait hint; the last field is set to 42, matching
// the fake's own default answer.
ServiceStatus Pending(ServiceState state, uint32_t checkPoint, uint32_t hint) { return {state, checkPoint, hint, 42}; }

TEST(Waiting, NoProgressForLongerThanTheHintFailsTheWaitButNotTheRun) {
  FakeSystem system;
  system.services.state = ServiceState::Running;
  // The stop request is taken, but the service never gets past check point 1: the first query
  // and four more, one after each sleep, until more than 3000 ms have passed.
  for (int i = 0; i < 5; ++i) system.services.queries.push_back(Pending(ServiceState::StopPending, 1, 3000));
  // The queued answers are spent by the stop. The start then finds the queue empty and the state
  // Running, so it still works.
  const Outcome result = RunTool(system, {"Velmora", "-cstop", "-cstart"});
  EXPECT_EQ(result.out, "Stoping NT Service...Error!\nStarting NT Service...OK!\n");
  EXPECT_EQ(result.err, "hollisk: Velmora made no progress within 3000 ms\n");
  EXPECT_EQ(result.exitCode, -1);
  // A hint of 3000 ms gives sleeps of 1000 ms, a tenth clamped up to the 1000 ms floor. Queries at
  // 0, 1000, 2000, 3000 and 4000 ms show no progress, and at 4000 ms, more than 3000, the wait
  // fails. The unlock and the 500 ms sleep still follow.
  const Log stopCalls = {"open-manager", "lock", "open Velmora", "stop", "query",
                         "sleep 1000", "query", "sleep 1000", "query", "sleep 1000", "query", "sleep 1000", "query",
                         "unlock", "sleep 500", "close-manager"};
  EXPECT_EQ(system.log, Join({stopCalls, kStartCalls}));
}

TEST(Waiting, AGrowingCheckPointRestartsTheClock) {
  FakeSystem system;
  // Six pending answers with check points 0 to 5 and a hint of 2000 ms each cost a sleep of 1000
  // ms. That is 6000 ms in all, three times the hint, yet no failure, because each query shows a
  // larger check point.
  system.services.queries = {Pending(ServiceState::StartPending, 0, 2000), Pending(ServiceState::StartPending, 1, 2000),
                             Pending(ServiceState::StartPending, 2, 2000), Pending(ServiceState::StartPending, 3, 2000),
                             Pending(ServiceState::StartPending, 4, 2000), Pending(ServiceState::StartPending, 5, 2000),
                             ServiceStatus{ServiceState::Running, 0, 0, 42}};
  const Outcome result = RunTool(system, {"Velmora", "-cstart"});
  EXPECT_EQ(result.out, "Starting NT Service...OK!\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(std::count(system.log.begin(), system.log.end(), "sleep 1000"), 6);
}

TEST(Waiting, ReachingTheStateEndsTheWaitWhateverTheHint) {
  // A service that is running reports check point 0 and wait hint 0: that is no missed progress.
  FakeSystem system;
  // One sleep of 1000 ms, then Running with hint 0 ends the wait at once.
  system.services.queries = {Pending(ServiceState::StartPending, 3, 10000), ServiceStatus{ServiceState::Running, 0, 0, 42}};
  const Outcome result = RunTool(system, {"Velmora", "-cstart"});
  EXPECT_EQ(result.out, "Starting NT Service...OK!\n");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(Waiting, AFailedQueryFailsTheWait) {
  FakeSystem system;
  system.services.state = ServiceState::Running;
  // The hint of 15000 ms gives one sleep of 1500 ms; the next query fails, and its reason becomes
  // the step's error.
  system.services.queries = {Pending(ServiceState::StopPending, 0, 15000), std::nullopt};
  const Outcome result = RunTool(system, {"Velmora", "-cstop"});
  EXPECT_EQ(result.out, "Stoping NT Service...Error!\n");
  EXPECT_EQ(result.err, "hollisk: status unreadable\n");
  EXPECT_EQ(result.exitCode, -1);
}

class SleepLength : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(SleepLength, IsATenthOfTheHintBetweenOneAndTenSeconds) {
  const auto [hint, sleep] = GetParam();
  FakeSystem system;
  system.services.queries = {Pending(ServiceState::StartPending, 0, hint), ServiceStatus{ServiceState::Running, 0, 0, 42}};
  RunTool(system, {"Velmora", "-cstart"});
  // Index 4 follows open-manager, open Velmora, start and query, so it is the first sleep.
  EXPECT_EQ(system.log.at(4), "sleep " + std::to_string(sleep));
}

// The sleep is a tenth of the hint, kept between 1000 and 10000 ms: 0 and 9999 give 1000, 25000
// gives 2500, and 100000 and 600000 both give 10000.
INSTANTIATE_TEST_SUITE_P(Hints, SleepLength,
                         ::testing::Values(std::pair{0u, 1000u}, std::pair{9999u, 1000u}, std::pair{25000u, 2500u},
                                           std::pair{100000u, 10000u}, std::pair{600000u, 10000u}));

struct UninstallCase {
  const char* label;
  std::optional<std::string> registered;
  process::StartResult result;
  // nullopt means the step fails before anything is started.
  std::optional<std::string> runs;  // the command line started, if any
  std::string err;                  // "" when the step worked
};

class UninstallStep : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(UninstallStep, RunsTheRegisteredCommand) {
  const UninstallCase& c = GetParam();
  FakeSystem system;
  system.uninstallString = c.registered;
  system.uninstaller = c.result;
  const Outcome result = RunTool(system, {"Velmora", "-uUNINSTALL"});
  EXPECT_EQ(result.out, c.err.empty() ? "Run uninstaller...OK!\n" : "Run uninstaller...Error!\n");
  EXPECT_EQ(result.exitCode, c.err.empty() ? 0 : -1);
  // The registry read is not logged, so the log holds one run entry or nothing.
  EXPECT_EQ(system.log, c.runs ? Log{"run " + *c.runs} : Log{});
  if (!c.err.empty()) {
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

const process::StartResult kExitedZero{true, 0, 77, true, 0, false};
// Exactly kMaxUninstallCommand characters, the longest accepted; one more character is refused
// before anything runs.
const std::string k255(255, 'x');

// -a goes only before the first -f option, and only when the program is IsUninst.exe, matched with
// case. A "-f" inside the path before it is not taken. Any other program runs exactly as
// registered, even with a -f option.
INSTANTIATE_TEST_SUITE_P(
    Table, UninstallStep,
    ::testing::Values(
        UninstallCase{"IsUninstGetsAutoBeforeItsFile", "C:\\App\\IsUninst.exe -f\"C:\\App\\Uninst.isu\"", kExitedZero,
                      "C:\\App\\IsUninst.exe -a -f\"C:\\App\\Uninst.isu\"", ""},
        UninstallCase{"OnlyBeforeTheFirstF", "IsUninst.exe -y -fA -fB", kExitedZero, "IsUninst.exe -y -a -fA -fB", ""},
        UninstallCase{"IsUninstWithoutF", "/opt/app/IsUninst.exe", kExitedZero, "/opt/app/IsUninst.exe", ""},
        UninstallCase{"FInThePathIsNotTheOption", "/opt/my-files/IsUninst.exe -f/opt/my-files/x.isu", kExitedZero,
                      "/opt/my-files/IsUninst.exe -a -f/opt/my-files/x.isu", ""},
        UninstallCase{"MatchIsCaseSensitive", "/opt/isuninst.exe -fx", kExitedZero, "/opt/isuninst.exe -fx", ""},
        UninstallCase{"AnyOtherUninstallerRunsAsRegistered", "/usr/sbin/velmora-uninstall -f --purge", kExitedZero,
                      "/usr/sbin/velmora-uninstall -f --purge", ""},
        UninstallCase{"LongestCommand", k255, kExitedZero, k255, ""},
        UninstallCase{"TooLong", k255 + "x", kExitedZero, std::nullopt, "longer than 255 characters"},
        UninstallCase{"NothingRegistered", std::nullopt, kExitedZero, std::nullopt,
                      "no uninstaller is registered for Velmora"},
        UninstallCase{"CannotStart", "/missing/uninstall", process::StartResult{false, 2, -1, false, -1, false},
                      "/missing/uninstall", "cannot start the uninstaller: No such file or directory"},
        UninstallCase{"UninstallerFails", "/usr/sbin/velmora-uninstall",
                      process::StartResult{true, 0, 77, true, 2, false}, "/usr/sbin/velmora-uninstall",
                      "the uninstaller failed with exit code 2"},
        UninstallCase{"UninstallerKilled", "/usr/sbin/velmora-uninstall",
                      process::StartResult{true, 0, 77, false, -1, false}, "/usr/sbin/velmora-uninstall",
                      "the uninstaller did not end normally"}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace velmora::hollisk
