// The check worker with a probe whose answer the test sets, over the real engine: the events a
// result raises against the stored status, the log line and its cause, the stored status, the
// console message and the fail-over request; a probe that could not run changes none of them.
// And the workers of one pool, which never probe a check twice at once.
#include "service/monitor/checks/check_worker.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "plugins/common/event_table.h"
#include "service/monitor/pair/tests/pair_fixture.h"
#include "service/engine/core/tests/fake_outlet.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/text_count.h"

namespace velmora::checks {
namespace {

using pair::PairFixture;
using engine::FakeOutlet;
using records::ListType;

constexpr uint32_t kNew = records::kCheckNoResult;
constexpr uint32_t kOk = records::kCheckOk;
constexpr uint32_t kFailed = records::kCheckFailed;

const probes::ProbeResult kPass = probes::ProbeResult::Pass();
const probes::ProbeResult kSilent = probes::ProbeResult::TimedOut(3);

struct CheckFixture : PairFixture {
  FakeOutlet outlet;
  probes::ProbeResult probeAnswer = kSilent;
  std::vector<std::string> probed;  // the targets the probe was given

  CheckFixture() {
    engine::EventMask mask;
    mask.fill(0xFF);
    settings.SetEventMask(mask);
    engine.AddListItem(ListType::kNotification, engine::Bytes(engine::Notifier(1, "mail")));
    Drain(notifications);
    outlet.sessions = {7};
    engine.SetConsoleOutlet(&outlet);
  }

  // A running standby server watching "web", whose check of `key` asks for a release at its first
  // failure; its active is connected when `connected`.
  void WatchWeb(uint32_t key, bool connected) {
    ha::StandbyFields fields;
    ha::MonitoredServer web;
    web.name = ha::MakeField<128>("web");
    web.boundChecks = {{0, key, 0, 135}};
    fields.servers = {web};
    pair.Standby().SetFields(fields);
    if (connected) pair.Standby().SetServerConnection("web", 5, true, 0, 0);
    pair.StandbyServerRunning(true);
  }

  // The release requests queued for the standby's sessions.
  size_t ReleaseRequests() {
    size_t n = 0;
    for (const auto& job : Drain(ha)) {
      n += job.command == pair::HA_CMD_SEND_SESSIONS && job.message.Code() == pair::HA_FAILOVER_REQUEST;
    }
    return n;
  }

  template <typename Record>
  typename CheckWorker<Record>::Probe FakeProbe() {
    return [this](const Record&, const std::string& target) {
      probed.push_back(target);
      return probeAnswer;
    };
  }

  // Runs one job of the check through a worker of its kind.
  template <typename Record>
  void Run(ListType list, std::shared_ptr<Record> check) {
    CheckWorker<Record> worker(engine, pair, list, FakeProbe<Record>());
    engine::ItemEntry<Record> job;
    job.record = check;
    job.id = check->GetId();
    worker.Handle(job);
  }

  std::vector<std::pair<uint32_t, uint16_t>> Events() {
    std::vector<std::pair<uint32_t, uint16_t>> events;
    for (const auto& job : Drain(notifications)) {
      events.emplace_back(job.group, job.code);
      EXPECT_EQ(job.detail->data, "");
    }
    return events;
  }
};

std::shared_ptr<engine::GreetingCheck> Greeting(ListType list, const std::string& host, uint32_t status,
                                                 uint32_t id = 3) {
  auto fields = records::NewGreetingCheckFields(list);
  fields.host = records::ByteString::FromText(host);
  fields.check.status = status;
  fields.check.id = id;
  return std::make_shared<engine::GreetingCheck>(list, fields);
}

std::vector<uint8_t> StatusMessage(uint32_t id, uint32_t status) {
  persist::LeWriter w;
  w.WriteU32(id);
  w.WriteU32(status);
  return w.Take();
}

// Every kind's row: a first failure of a new check raises "switched to failed" then "failed",
// logs the kind's prefix, the host and the cause, stores 4 and sends {id, 4} with the kind's
// message.
TEST(CheckWorker, NewCheckFailingUsesItsKindsRow) {
  struct Row {
    ListType list;
    uint32_t group;
    uint16_t switchedToFailed, failed;
    const char* prefix;
    uint16_t message;
  };
  const Row rows[] = {
      {ListType::kIcmp, 5, 0x303, 0x300, "ICMP Ping failed for host: ", wire::MSG_ICMP_STATUS},
      {ListType::kHttp, 6, 0x307, 0x304, "Link check failed for link: ", wire::MSG_HTTP_STATUS},
      {ListType::kFtp, 7, 0x403, 0x400, "FTP check failed for server: ", wire::MSG_FTP_STATUS},
      {ListType::kPop3, 8, 0x407, 0x404, "POP3 check failed for server: ", wire::MSG_POP3_STATUS},
      {ListType::kImap, 9, 0x503, 0x500, "IMAP check failed for server: ", wire::MSG_IMAP_STATUS},
      {ListType::kSmtp, 10, 0x507, 0x504, "SMTP check failed for server: ", wire::MSG_SMTP_STATUS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.list));
    CheckFixture f;
    const std::string target = "target-" + std::to_string(static_cast<int>(row.list)) + ".example";
    if (row.list == ListType::kIcmp) {
      auto fields = engine::Icmp(target);
      fields.check.id = 3;
      f.Run(row.list, std::make_shared<engine::IcmpCheck>(fields));
    } else if (row.list == ListType::kHttp) {
      records::HttpCheckFields fields;
      fields.url = records::ByteString::FromText(target);
      fields.check.id = 3;
      f.Run(row.list, std::make_shared<engine::HttpCheck>(fields));
    } else {
      f.Run(row.list, Greeting(row.list, target, kNew));
    }
    EXPECT_EQ(f.probed, std::vector<std::string>{target});
    EXPECT_EQ(f.Events(), (std::vector<std::pair<uint32_t, uint16_t>>{{row.group, row.switchedToFailed},
                                                                       {row.group, row.failed}}));
    EXPECT_NE(f.LogText().find(std::string(row.prefix) + target + " (time-out after 3 s)\n"), std::string::npos)
        << f.LogText();
    ASSERT_EQ(f.outlet.sent.size(), 1u);
    EXPECT_EQ(f.outlet.sent[0], (FakeOutlet::Sent{0, wire::MSG_KIND_DATA, row.message, StatusMessage(3, kFailed)}));
    EXPECT_TRUE(f.listsChanged.Get(row.list));
  }
}

// The passage between OK and failed, measured against the status stored before the job.
TEST(CheckWorker, EventsFollowTheStoredStatus) {
  struct Case {
    uint32_t stored;
    bool answer;
    std::vector<uint16_t> events;
    bool logged;
    uint32_t result;
  };
  const Case cases[] = {
      {kNew, false, {0x503, 0x500}, true, kFailed},   // a new check fails
      {kFailed, false, {0x500}, true, kFailed},       // fails again
      {kFailed, true, {0x502, 0x501}, false, kOk},    // recovers
      {kOk, true, {0x501}, false, kOk},               // stays OK
      {kNew, true, {0x502, 0x501}, false, kOk},       // a new check passes
      {kOk, false, {0x503, 0x500}, true, kFailed},    // an OK check fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stored " << c.stored << " answer " << c.answer);
    CheckFixture f;
    f.probeAnswer = c.answer ? kPass : kSilent;
    auto check = Greeting(ListType::kImap, "imap.example", c.stored, 9);
    f.Run(ListType::kImap, check);
    std::vector<uint16_t> codes;
    for (const auto& [group, code] : f.Events()) {
      EXPECT_EQ(group, 9u);
      codes.push_back(code);
    }
    EXPECT_EQ(codes, c.events);
    EXPECT_EQ(f.LogText().find("IMAP check failed for server: imap.example") != std::string::npos, c.logged);
    EXPECT_EQ(check->GetStatus(), c.result);
    ASSERT_EQ(f.outlet.sent.size(), 1u);
    EXPECT_EQ(f.outlet.sent[0].data, StatusMessage(9, c.result));
  }
}

// A check without a target stores "no result" whatever it held, is not probed, raises and logs
// nothing, and its status still reaches the consoles; its list is due for writing only when the
// stored status changed.
TEST(CheckWorker, MissingTargetStoresNoResult) {
  for (uint32_t stored : {kNew, kOk, kFailed}) {
    CheckFixture f;
    auto check = Greeting(ListType::kSmtp, "", stored, 4);
    if (stored == kFailed) check->Replace(records::NewGreetingCheckFields(ListType::kSmtp));  // unset
    check->SetId(4);
    check->SetStatus(stored);
    f.Run(ListType::kSmtp, check);
    EXPECT_TRUE(f.probed.empty());
    EXPECT_TRUE(f.Events().empty());
    EXPECT_EQ(f.LogText().find("SMTP check failed"), std::string::npos);
    EXPECT_EQ(check->GetStatus(), kNew);
    ASSERT_EQ(f.outlet.sent.size(), 1u);
    EXPECT_EQ(f.outlet.sent[0],
              (FakeOutlet::Sent{0, wire::MSG_KIND_DATA, wire::MSG_SMTP_STATUS, StatusMessage(4, kNew)}));
    // Only a status that changed makes the list file due for writing.
    EXPECT_EQ(f.listsChanged.Get(ListType::kSmtp), stored != kNew);
  }
}

TEST(CheckWorker, JobWithoutRecordIsDropped) {
  CheckFixture f;
  CheckWorker<engine::IcmpCheck> worker(f.engine, f.pair, ListType::kIcmp, f.FakeProbe<engine::IcmpCheck>());
  engine::IcmpJob job;
  worker.Handle(job);
  EXPECT_TRUE(f.probed.empty());
  EXPECT_TRUE(f.outlet.sent.empty());
  EXPECT_FALSE(f.listsChanged.Get(ListType::kIcmp));
}

TEST(CheckWorker, NoConsoleNoMessage) {
  CheckFixture f;
  f.outlet.sessions.clear();
  auto check = Greeting(ListType::kFtp, "ftp.example", kNew);
  f.Run(ListType::kFtp, check);
  EXPECT_TRUE(f.outlet.sent.empty());
  EXPECT_EQ(check->GetStatus(), kFailed);
}

// Only a failure of a trigger check on a standby with a connected active node asks for a
// fail-over, through the engine's decision with the check's key.
TEST(CheckWorker, FailoverRequestedOnlyWhereDue) {
  struct Case {
    bool trigger;
    uint32_t haMode;
    bool activeNodes;
    bool answer;
    bool requested;
  };
  const Case cases[] = {
      {true, 2, true, false, true},  {false, 2, true, false, false}, {true, 0, true, false, false},
      {true, 1, true, false, false}, {true, 4, true, false, false},  {true, 2, false, false, false},
      {true, 2, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.trigger << " mode " << c.haMode << " nodes " << c.activeNodes
                                      << " answer " << c.answer);
    CheckFixture f;
    f.WatchWeb(0xA1B2C3D4, c.activeNodes);
    f.settings.SetHaMode(c.haMode);
    f.probeAnswer = c.answer ? kPass : kSilent;
    auto fields = engine::Icmp("192.0.2.1");
    fields.check.failoverTrigger = c.trigger ? 1 : 0;
    fields.check.failoverKey = 0xA1B2C3D4;
    f.Run(ListType::kIcmp, std::make_shared<engine::IcmpCheck>(fields));
    EXPECT_EQ(f.ReleaseRequests(), c.requested ? 1u : 0u);
  }
}


// Every way a target fails makes the check fail, names its cause in the log line and counts
// toward a fail-over (a name the DNS says does not exist among them); every way the probe could
// not run (no answer from the name service among them) leaves the check as it was at a first
// such run (status, events, console), is logged with its cause under the kind's own words and
// asks for no fail-over; a probe cut short by the stop leaves no trace at all.
TEST(CheckWorker, ProbeResultKinds) {
  using probes::ProbeKind;
  using probes::ProbeResult;
  struct Case {
    ProbeResult result;
    bool counts;    // the check fails and the failure counts toward a fail-over
    bool logged;
  };
  const Case cases[] = {
      {ProbeResult::TimedOut(7), true, true},
      {ProbeResult::FromConnectionError(ECONNREFUSED, "cannot connect"), true, true},
      {ProbeResult::FromConnectionError(ECONNRESET, "cannot receive"), true, true},
      {ProbeResult::FromConnectionError(EHOSTUNREACH, "cannot connect"), true, true},
      {ProbeResult::Make(ProbeKind::kWrongAnswer, "HTTP status 503"), true, true},
      {ProbeResult::Make(ProbeKind::kWrongAnswer, "greeting \"554 busy\""), true, true},
      {ProbeResult::NameNotFound(), true, true},  // the name service says the name does not exist
      {ProbeResult::FromLookupError(EAI_NONAME, "cannot resolve x"), true, true},
      {ProbeResult::FromLookupError(EAI_AGAIN, "cannot resolve x: timed out"), false, true},
      {ProbeResult::FromLookupError(EAI_FAIL, "cannot resolve x: Non-recoverable failure"), false, true},
      {ProbeResult::CouldNotRun("no ICMP socket", EPERM), false, true},
      {ProbeResult::FromConnectionError(ENETUNREACH, "cannot send the echo request"), false, true},
      {ProbeResult::Stopped(), false, false},
  };
  for (const Case& c : cases) {
    for (const uint32_t stored : {kNew, kOk, kFailed}) {
      SCOPED_TRACE(::testing::Message() << c.result.cause << ", stored " << stored);
      CheckFixture f;
      f.WatchWeb(0x5EED, true);
      f.settings.SetHaMode(2);
      f.probeAnswer = c.result;
      auto fields = engine::Icmp("192.0.2.9");
      fields.check.id = 5;
      fields.check.status = stored;
      fields.check.failoverTrigger = 1;
      fields.check.failoverKey = 0x5EED;
      auto check = std::make_shared<engine::IcmpCheck>(fields);
      f.Run(ListType::kIcmp, check);

      const std::string log = f.LogText();
      if (c.counts) {
        EXPECT_EQ(check->GetStatus(), kFailed);
        EXPECT_FALSE(f.Events().empty());
        EXPECT_EQ(f.outlet.sent.size(), 1u);
        EXPECT_EQ(f.ReleaseRequests(), 1u);
        EXPECT_NE(log.find("ICMP Ping failed for host: 192.0.2.9 (" + c.result.cause + ")"), std::string::npos) << log;
      } else {
        EXPECT_EQ(check->GetStatus(), stored);
        EXPECT_TRUE(f.Events().empty());
        EXPECT_TRUE(f.outlet.sent.empty());
        EXPECT_FALSE(f.listsChanged.Get(ListType::kIcmp));
        EXPECT_EQ(f.ReleaseRequests(), 0u);
        EXPECT_EQ(log.find("ICMP Ping failed"), std::string::npos) << log;
        const std::string line = "ICMP Ping could not run for host: 192.0.2.9 (" + c.result.cause + ")";
        EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;
      }
    }
  }
}

// A check that could not be made three runs in a row shows "Error!" from the third on and raises
// its kind's "failed" event once, never asking for a fail-over; the runs before stay silent but
// for the log. The next run that can be made gives it its real status, with the switch events
// measured against "Error!", and starts the count afresh; a run cut short by the stop counts
// for nothing.
TEST(CheckWorker, ThreeRunsInARowThatCouldNotBeMadeShowError) {
  const probes::ProbeResult notRun = probes::ProbeResult::FromLookupError(EAI_AGAIN, "cannot resolve x: timed out");
  constexpr uint32_t kError = records::kCheckError;
  struct Run {
    probes::ProbeResult answer;
    uint32_t status;                   // stored after the run
    std::vector<uint16_t> events;
    std::vector<uint32_t> sent;        // statuses sent to the consoles
    size_t releaseRequests;
  };
  for (const uint32_t stored : {kNew, kOk, kFailed}) {
    SCOPED_TRACE(stored);
    const Run runs[] = {
        {notRun, stored, {}, {}, 0},
        {probes::ProbeResult::Stopped(), stored, {}, {}, 0},
        {notRun, stored, {}, {}, 0},
        {notRun, kError, {0x404}, {kError}, 0},  // the third: "Error!" and its event
        {notRun, kError, {}, {kError}, 0},       // still "Error!", no second event
        {kSilent, kFailed, {0x407, 0x404}, {kFailed}, 1},
        {notRun, kFailed, {}, {}, 0},            // the count starts afresh
        {notRun, kFailed, {}, {}, 0},
        {kPass, kOk, {0x406, 0x405}, {kOk}, 0},
        {notRun, kOk, {}, {}, 0},
        {notRun, kOk, {}, {}, 0},
        {notRun, kError, {0x404}, {kError}, 0},
        {kPass, kOk, {0x406, 0x405}, {kOk}, 0},  // back from "Error!"
    };
    CheckFixture f;
    f.WatchWeb(0x5EED, true);
    f.settings.SetHaMode(2);
    auto check = Greeting(ListType::kPop3, "pop.example", stored, 6);
    auto fields = check->Snapshot();
    fields.check.failoverTrigger = 1;
    fields.check.failoverKey = 0x5EED;
    check->Replace(fields);
    int n = 0;
    for (const Run& run : runs) {
      SCOPED_TRACE(++n);
      f.probeAnswer = run.answer;
      f.outlet.sent.clear();
      f.Run(ListType::kPop3, check);
      EXPECT_EQ(check->GetStatus(), run.status);
      std::vector<uint16_t> codes;
      for (const auto& [group, code] : f.Events()) codes.push_back(code);
      EXPECT_EQ(codes, run.events);
      std::vector<uint32_t> sent;
      for (const auto& message : f.outlet.sent) sent.push_back(message.data[4]);
      EXPECT_EQ(sent, run.sent);
      EXPECT_EQ(f.ReleaseRequests(), run.releaseRequests);
    }
    const std::string log = f.LogText();
    const std::string line = "POP3 check could not run for server: pop.example (cannot resolve x: timed out)";
    EXPECT_EQ(testing::CountOf(log, line), 9u) << log;
    EXPECT_EQ(testing::CountOf(log, line + "; 3 runs in a row could not be made: status Error!"), 2u) << log;
  }
}

// A check that already shows "Error!" (as stored before a restart) raises no second event when it
// still cannot be made.
TEST(CheckWorker, ACheckStoredAsErrorRaisesNoSecondEvent) {
  CheckFixture f;
  f.probeAnswer = probes::ProbeResult::CouldNotRun("no ICMP socket", EPERM);
  auto check = Greeting(ListType::kSmtp, "smtp.example", records::kCheckError, 2);
  for (int i = 0; i < 4; ++i) f.Run(ListType::kSmtp, check);
  EXPECT_TRUE(f.Events().empty());
  EXPECT_EQ(check->GetStatus(), records::kCheckError);
  EXPECT_EQ(f.outlet.sent.size(), 2u);  // the third and fourth runs say "Error!" again
}

// The causes as the probes word them.
TEST(CheckWorker, CausesOfProbeResults) {
  using probes::ProbeKind;
  using probes::ProbeResult;
  EXPECT_EQ(ProbeResult::TimedOut(60).cause, "time-out after 60 s");
  EXPECT_EQ(ProbeResult::FromConnectionError(ECONNREFUSED, "x").cause, "connection refused");
  EXPECT_EQ(ProbeResult::FromConnectionError(EPIPE, "x").kind, ProbeKind::kReset);
  EXPECT_EQ(ProbeResult::FromConnectionError(EMFILE, "cannot open a socket").cause,
            "cannot open a socket: Too many open files");
  EXPECT_EQ(probes::QuotedAnswer(std::string(80, 'a')), "\"" + std::string(probes::kMaxQuotedAnswer, 'a') + "...\"");
  EXPECT_EQ(probes::QuotedAnswer("+OK"), "\"+OK\"");
}

// A job for a check that another worker of the pool is probing waits for that probe and runs
// right after it on the same thread, so the check's results come one after the other; while it
// waits, a further job for the same check adds nothing.
TEST(CheckWorker, ACheckIsNeverProbedTwiceAtOnce) {
  CheckFixture f;
  auto running = std::make_shared<RunningChecks<engine::IcmpJob>>();
  std::mutex mutex;
  std::condition_variable changed;
  bool inProbe = false, release = false;
  int probes = 0;
  int concurrent = 0, maxConcurrent = 0;
  const CheckWorker<engine::IcmpCheck>::Probe probe = [&](const engine::IcmpCheck&, const std::string&) {
    std::unique_lock lock(mutex);
    ++probes;
    maxConcurrent = std::max(maxConcurrent, ++concurrent);
    inProbe = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    --concurrent;
    return kPass;
  };
  auto check = std::make_shared<engine::IcmpCheck>(engine::Icmp("192.0.2.3"));
  engine::IcmpJob job;
  job.record = check;
  job.id = 1;

  std::thread first([&] {
    CheckWorker<engine::IcmpCheck> worker(f.engine, f.pair, ListType::kIcmp, probe, running);
    engine::IcmpJob copy = job;
    worker.Handle(copy);
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inProbe; }));
  }
  // Two more jobs for the check arrive at other workers while it is probed: they return at once.
  for (int i = 0; i < 2; ++i) {
    CheckWorker<engine::IcmpCheck> other(f.engine, f.pair, ListType::kIcmp, probe, running);
    engine::IcmpJob copy = job;
    other.Handle(copy);
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(probes, 1);
    release = true;
  }
  changed.notify_all();
  first.join();
  EXPECT_EQ(probes, 2);  // the first job's and one that waited
  EXPECT_EQ(maxConcurrent, 1);
  EXPECT_EQ(f.outlet.sent.size(), 2u);

  // The check is free again.
  CheckWorker<engine::IcmpCheck> later(f.engine, f.pair, ListType::kIcmp, probe, running);
  engine::IcmpJob copy = job;
  later.Handle(copy);
  EXPECT_EQ(probes, 3);
}

// A probe that throws leaves the check free for the next job.
TEST(CheckWorker, AFailedProbeFreesTheCheck) {
  CheckFixture f;
  auto running = std::make_shared<RunningChecks<engine::IcmpJob>>();
  int calls = 0;
  CheckWorker<engine::IcmpCheck> worker(
      f.engine, f.pair, ListType::kIcmp,
      [&](const engine::IcmpCheck&, const std::string&) {
        if (++calls == 1) throw std::runtime_error("probe broke");
        return kPass;
      },
      running);
  engine::IcmpJob job;
  job.record = std::make_shared<engine::IcmpCheck>(engine::Icmp("192.0.2.4"));
  EXPECT_THROW(worker.Handle(job), std::runtime_error);
  worker.Handle(job);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(job.record->GetStatus(), kOk);
}

}  // namespace
}  // namespace velmora::checks
