/*
 * Tests how ServiceTaskWorker handles each queued task type: log clear, log trim, version check,
 * OS version, and types it does not know. Each test builds an engine on an EngineFixture and
 * attaches a FakeOutlet, which records every message as session, kind, code and data. A task names
 * its requester by session; the tests show that a session absent from the outlet's session list
 * gets no message but the work is still done. Version checks take a fetch function instead of the
 * network, and the version host is read from the registry, so SetVersionHost must run before
 * Handle.
 */
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/osversion/os_version.h"
#include "plugins/common/event_table.h"
#include "service/engine/core/service_task_worker.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/core/tests/fake_outlet.h"

namespace velmora::engine {
namespace {

// Packs a value little-endian, the way the expected answers carry sizes; for example 258 becomes
// {2, 1, 0, 0}.
std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

TEST(ServiceTaskWorker, ClearAnswersTheRequesterWithSizeZero) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {7, 8};
  f.engine.SetConsoleOutlet(&outlet);
  f.log.Write("something");
  ServiceTaskWorker worker(f.engine);
  // Only requester 7 is answered, although session 8 is also connected; the answer is kind 2, code
  // 302, with the log size after clearing.
  ServiceTask task{TASK_LOG_CLEAR, 7};
  worker.Handle(task);
  EXPECT_EQ(outlet.sent, (std::vector<FakeOutlet::Sent>{{7, 2, 302, U32(0)}}));
}

TEST(ServiceTaskWorker, TimerTrimReportsTheSizeToEveryConsole) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {3};
  f.engine.SetConsoleOutlet(&outlet);
  f.log.Write("kept, under the limit");
  // Read before the trim: the log is under its limit, so the trim leaves this size unchanged and
  // the answer must carry it.
  const auto size = static_cast<uint32_t>(f.log.GetSize());
  ASSERT_GT(size, 0u);
  ServiceTaskWorker worker(f.engine);
  ServiceTask task{TASK_LOG_TRIM, 0};
  worker.Handle(task);
  EXPECT_EQ(outlet.sent, (std::vector<FakeOutlet::Sent>{{0, 2, 302, U32(size)}}));
}

TEST(ServiceTaskWorker, ARequesterThatWentAwayGetsNothingButTheWorkIsDone) {
  EngineFixture f;
  FakeOutlet outlet;
  f.engine.SetConsoleOutlet(&outlet);
  // A limit of 0 puts any written text over the limit, so the trim must empty the log. The outlet
  // has no sessions, so requester 99 is gone.
  f.settings.SetLogSizeLimit(0);
  f.log.Write("over the limit");
  ServiceTaskWorker worker(f.engine);
  ServiceTask task{TASK_LOG_TRIM, 99};
  worker.Handle(task);
  EXPECT_TRUE(outlet.sent.empty());
  EXPECT_EQ(f.log.GetSize(), 0);
}

TEST(ServiceTaskWorker, UnknownTypesAreDropped) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {1};
  f.engine.SetConsoleOutlet(&outlet);
  f.log.Write("x");
  ServiceTaskWorker worker(f.engine);
  // None of these type values is handled: nothing is sent and the log keeps its text.
  for (uint32_t type : {0u, 2u, 5u, 7u}) {
    ServiceTask task{type, 1};
    worker.Handle(task);
  }
  EXPECT_TRUE(outlet.sent.empty());
  EXPECT_GT(f.log.GetSize(), 0);
}

void SetVersionHost(const std::string& host) {
  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok());
  ASSERT_TRUE(key.SetString(kVersionCheckHostValue, host).ok());
}

struct VersionTaskCase {
  std::string name;
  std::string host;                 // "" : no version server configured
  std::optional<FetchedPage> page;  // what the server answers
  std::vector<uint16_t> answers;    // codes the requester gets (kind 1, no data)
};

class VersionTask : public ::testing::TestWithParam<VersionTaskCase> {};

TEST_P(VersionTask, TellsTheRequesterWhatCameOfItsCheck) {
  const auto& c = GetParam();
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {7};
  f.engine.SetConsoleOutlet(&outlet);
  SetVersionHost(c.host);
  int fetches = 0;
  // The second argument is the OsKind to mark (none here). The counter shows that the fetch is
  // skipped when no host is set.
  ServiceTaskWorker worker(f.engine, nullptr, [&](const std::string&, const std::optional<HttpProxy>&) {
    ++fetches;
    return c.page;
  });
  ServiceTask task{TASK_VERSION_CHECK, 7};
  worker.Handle(task);
  std::vector<FakeOutlet::Sent> expected;
  // Every version answer is kind 1 with empty data.
  for (uint16_t code : c.answers) expected.push_back({7, 1, code, {}});
  EXPECT_EQ(outlet.sent, expected);
  EXPECT_EQ(fetches, c.host.empty() ? 0 : 1);
}

// A 404 fails even with a newer-looking body; an absent page (std::nullopt) counts as unreachable
// once a host is set.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionTask,
    ::testing::Values(VersionTaskCase{"NoServerIsSaidSo", "", std::nullopt, {311}},
                      VersionTaskCase{"Newer", "v.example", FetchedPage{200, "Velmora 131844"}, {310}},
                      VersionTaskCase{"Same", "v.example", FetchedPage{200, "Velmora 66308"}, {309}},
                      VersionTaskCase{"NotFoundFailed", "v.example", FetchedPage{404, "Velmora 131844"}, {312}},
                      VersionTaskCase{"EmptyPageFailed", "v.example", FetchedPage{200, ""}, {312}},
                      VersionTaskCase{"NotAVersionFailed", "v.example", FetchedPage{200, "good 127.0.0.1"}, {312}},
                      VersionTaskCase{"UnreachableFailed", "v.example", std::nullopt, {312}}),
    [](const auto& test) { return test.param.name; });

TEST(ServiceTaskWorker, ANewerVersionRaisesItsEvent) {
  EngineFixture f;
  EventMask mask{};
  plugins::EnableEvent(mask, plugins::EVT_NEW_VERSION_AVAILABLE, true);
  f.settings.SetEventMask(mask);
  f.engine.AddListItem(records::ListType::kNotification, Bytes(Notifier(1, "mail")));
  SetVersionHost("v.example");
  // A new worker is built per answer because the fetch function is fixed at construction. The
  // three pages are checked in order on the same engine, so the single queued job must come from
  // the last page.
  for (const char* answer : {"Velmora 66308", "good 127.0.0.1", "Velmora 131844"}) {
    ServiceTaskWorker worker(f.engine, nullptr, [&](const std::string&, const std::optional<HttpProxy>&) {
      return std::optional<FetchedPage>(FetchedPage{200, answer});
    });
    ServiceTask task{TASK_VERSION_CHECK, 0};
    worker.Handle(task);
  }
  const auto jobs = EngineFixture::Drain(f.notifications);
  ASSERT_EQ(jobs.size(), 1u);  // only the newer one: a page that is no version is none
  EXPECT_EQ(jobs[0].code, plugins::EVT_NEW_VERSION_AVAILABLE);
  EXPECT_FALSE(jobs[0].detail.has_value());
}

TEST(ServiceTaskWorker, TheTimersVersionCheckAnswersNoConsole) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {7};
  f.engine.SetConsoleOutlet(&outlet);
  ServiceTaskWorker worker(f.engine);
  // Requester 0 marks a check started by the timer: whatever comes of it, no console hears about
  // it.
  ServiceTask task{TASK_VERSION_CHECK, 0};
  worker.Handle(task);
  EXPECT_TRUE(outlet.sent.empty());
}

TEST(ServiceTaskWorker, OsVersionGoesToTheRequesterAndMarksTheSystem) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {7};
  f.engine.SetConsoleOutlet(&outlet);
  OsKind kind;
  ServiceTaskWorker worker(f.engine, &kind);
  // Session 8 is not connected, so nothing is sent, yet the OsKind is still updated from the
  // system.
  ServiceTask gone{TASK_OS_VERSION, 8};
  worker.Handle(gone);
  EXPECT_TRUE(outlet.sent.empty());
  EXPECT_TRUE(kind.HasBits(kOsRemovesAddressByContext));  // learned even when nobody asked

  ServiceTask task{TASK_OS_VERSION, 7};
  worker.Handle(task);
  ASSERT_EQ(outlet.sent.size(), 1u);
  EXPECT_EQ(outlet.sent[0].session, 7u);
  EXPECT_EQ(outlet.sent[0].kind, 2);
  EXPECT_EQ(outlet.sent[0].code, 334);
  EXPECT_EQ(outlet.sent[0].data, osversion::PackOsVersion(*osversion::ReadOsVersion()));
  EXPECT_FALSE(kind.HasBits(1));
}

}  // namespace
}  // namespace velmora::engine
