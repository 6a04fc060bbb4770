/*
 * Tests that drive the engine's daily and save ticks through EngineFixture and check what each
 * tick queues, stamps and writes. The daily tick queues a version check and stamps the
 * forced-update time only once the interval in days has run out since the stored stamp, and a
 * non-positive interval never fires. Given a task, the daily tick queues only that task. The save
 * tick writes only what is flagged dirty, keeps a flag whose write failed so the next tick retries
 * it, and queues the log trim at the first tick and after the log grew or its limit changed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/tests/engine_fixture.h"

namespace velmora::engine {
namespace {

using records::ListType;

// Seconds in a day; every sinceLast below is a count of these.
constexpr int64_t kDay = 86400;

// One row per case: the interval setting, how long ago the last check was stamped, and whether the
// tick must queue the check; with days 10, 864000 seconds is due and 863999 is not.
struct VersionCheckCase {
  const char* name;
  int32_t days;
  int64_t sinceLast;  // seconds between the last check and now
  bool queued;
};

class DailyTimerVersionCheck : public ::testing::TestWithParam<VersionCheckCase> {};

// The stamp is set to now minus sinceLast, so "queued" means the only task is the version check
// and the stamp moved to now; otherwise nothing at all is queued.
TEST_P(DailyTimerVersionCheck, QueuesTheCheckOnlyWhenTheIntervalPassed) {
  EngineFixture f;
  f.settings.SetVersionCheckDays(GetParam().days);
  // 1000 days is 86,400,000 seconds, which still fits the int32 stamp.
  f.settings.SetLastVersionCheck(static_cast<int32_t>(f.now - GetParam().sinceLast));
  f.engine.OnDailyTimer();
  const auto types = f.TaskTypes();
  EXPECT_EQ(types == std::vector<uint32_t>{TASK_VERSION_CHECK}, GetParam().queued);
  EXPECT_EQ(f.settings.GetLastVersionCheck() == f.now, GetParam().queued);
  if (!GetParam().queued) {
    EXPECT_TRUE(types.empty());
  }
}

// The lambda names each case from its row, such as Table/DailyTimerVersionCheck/ten_days_exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, DailyTimerVersionCheck,
    ::testing::Values(VersionCheckCase{"zero_days_never", 0, 1000 * kDay, false},
                      VersionCheckCase{"negative_days_never", -1, 1000 * kDay, false},
                      VersionCheckCase{"ten_days_not_yet", 10, 10 * kDay - 1, false},
                      VersionCheckCase{"ten_days_exactly", 10, 10 * kDay, true},
                      VersionCheckCase{"ten_days_long_ago", 10, 30 * kDay, true}),
    [](const auto& tc) { return tc.param.name; });

TEST(DailyTimer, FreshInstallationChecksOnTheFirstTick) {
  EngineFixture f;  // defaults: 10 days, last check at 0
  f.engine.OnDailyTimer();
  EXPECT_EQ(f.TaskTypes(), std::vector<uint32_t>{TASK_VERSION_CHECK});
  // Stamping the check makes the settings dirty, so the next save tick writes the new stamp.
  EXPECT_TRUE(f.settings.IsDirty());
  f.engine.OnDailyTimer();  // the next tick, 12 hours on in real life; here the same time
  // The stamp now equals now, so 0 seconds is short of 10 days and nothing is queued.
  EXPECT_TRUE(f.TaskTypes().empty());
}

struct ForcedUpdateCase {
  const char* name;
  int32_t days;
  int64_t sinceLast;
  bool due;
};

class DailyTimerForcedUpdate : public ::testing::TestWithParam<ForcedUpdateCase> {};

// Only the stamp is checked: a due forced update shows as the last-forced-update time moved to
// now.
TEST_P(DailyTimerForcedUpdate, StampsTheTimeOnlyWhenDue) {
  EngineFixture f;
  f.settings.SetForcedUpdateDays(GetParam().days);
  f.settings.SetLastForcedUpdate(static_cast<int32_t>(f.now - GetParam().sinceLast));
  f.engine.OnDailyTimer();
  EXPECT_EQ(f.settings.GetLastForcedUpdate() == f.now, GetParam().due);
}

INSTANTIATE_TEST_SUITE_P(Table, DailyTimerForcedUpdate,
                         ::testing::Values(ForcedUpdateCase{"zero_days_never", 0, 1000 * kDay, false},
                                           ForcedUpdateCase{"negative_days_never", -1, 1000 * kDay, false},
                                           ForcedUpdateCase{"ten_days_not_yet", 10, 10 * kDay - 1, false},
                                           ForcedUpdateCase{"ten_days_passed", 10, 10 * kDay, true}),
                         [](const auto& tc) { return tc.param.name; });

TEST(DailyTimer, WithATaskOnlyQueuesThatTask) {
  EngineFixture f;
  f.engine.OnDailyTimer(ServiceTask{TASK_LOG_CLEAR, 42});
  ServiceTask t;
  // As used here, Pop returns false when it hands out a task and true when the queue is empty.
  ASSERT_FALSE(f.tasks.Pop(t));
  EXPECT_EQ(t.type, static_cast<uint32_t>(TASK_LOG_CLEAR));
  EXPECT_EQ(t.requester, 42u);
  EXPECT_TRUE(f.tasks.Pop(t));
  // The stamp stays 0 although fresh defaults would be due, so the given task replaced the version
  // check.
  EXPECT_EQ(f.settings.GetLastVersionCheck(), 0);
}

TEST(SaveTimer, WritesWhatIsDirtyOnceAndQueuesTheLogUpkeep) {
  EngineFixture f;
  const std::string conf = f.settings.GetDataFolder() + "Conf.dat";
  const std::string cache = f.settings.GetDataFolder() + "Cache.ip";
  f.engine.OnSaveTimer();
  EXPECT_FALSE(persist::ReadFile(conf).has_value());  // nothing was dirty
  EXPECT_FALSE(persist::ReadFile(cache).has_value());
  // Even with nothing dirty, the first tick queues the log trim.
  EXPECT_EQ(f.TaskTypes(), std::vector<uint32_t>{TASK_LOG_TRIM});

  f.settings.SetRetryLimit(3);
  f.ipCache.Set(1, "192.0.2.1");
  // Both the settings and the cache are now dirty, so this tick writes both files and clears both
  // flags.
  f.engine.OnSaveTimer();
  EXPECT_TRUE(persist::ReadFile(conf).has_value());
  EXPECT_TRUE(persist::ReadFile(cache).has_value());
  EXPECT_FALSE(f.settings.IsDirty());
  EXPECT_FALSE(f.ipCache.IsDirty());

  // Not dirty any more: a changed file on disk is left alone at the next tick.
  ASSERT_TRUE(persist::WriteFileAtomic(conf, std::string("marker")));
  // With no dirty flag the tick does not look at the disk, so the marker survives.
  f.engine.OnSaveTimer();
  EXPECT_EQ(persist::ReadTextFile(conf), "marker");
}

// The log upkeep is handed to the task worker at the first tick, and later only when the log may
// have outgrown its limit: a line was written or the limit changed since the tick before.
TEST(SaveTimer, QueuesTheLogUpkeepOnlyAfterTheLogGrewOrItsLimitChanged) {
  EngineFixture f;
  f.engine.OnSaveTimer();
  EXPECT_EQ(f.TaskTypes(), std::vector<uint32_t>{TASK_LOG_TRIM});
  f.engine.OnSaveTimer();
  EXPECT_TRUE(f.TaskTypes().empty());  // nothing written since

  f.log.Write("a line");
  f.engine.OnSaveTimer();
  EXPECT_EQ(f.TaskTypes(), std::vector<uint32_t>{TASK_LOG_TRIM});

  // A changed limit alone queues the trim, with no line written since the last tick.
  f.settings.SetLogSizeLimit(f.settings.GetLogSizeLimit() + 1);
  f.engine.OnSaveTimer();
  EXPECT_EQ(f.TaskTypes(), std::vector<uint32_t>{TASK_LOG_TRIM});
  f.engine.OnSaveTimer();
  EXPECT_TRUE(f.TaskTypes().empty());
}

TEST(SaveTimer, AFailedWriteIsLoggedAndRetriedAtTheNextTick) {
  EngineFixture f;
  const std::string conf = f.settings.GetDataFolder() + "Conf.dat";
  // A folder at Conf.dat's name makes the atomic replace fail.
  ASSERT_EQ(::mkdir(conf.c_str(), 0700), 0);
  f.settings.SetRetryLimit(3);
  f.engine.OnSaveTimer();
  // The failed write keeps the dirty flag, so the change is not lost.
  EXPECT_TRUE(f.settings.IsDirty());
  // The line names why.
  EXPECT_NE(f.log.ReadAll().value_or("").find("Failed to save Conf.dat: cannot replace " + conf + ": Is a directory"),
            std::string::npos)
      << f.log.ReadAll().value_or("");
  ASSERT_EQ(::rmdir(conf.c_str()), 0);
  // With the folder gone this tick retries, writes the file and clears the flag.
  f.engine.OnSaveTimer();
  EXPECT_FALSE(f.settings.IsDirty());
}

// The inode of a file: every atomic write replaces it.
ino_t InodeOf(const std::string& path) {
  // Yields 0 when stat fails, so a missing file reads as inode 0.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each list has its own changed flag: the tick writes the lists whose flag is set and no other,
// clears their flags, and keeps the flag of a list it could not write.
TEST(SaveTimer, WritesOnlyTheListsThatChanged) {
  EngineFixture f;
  // Every list file is written first so each has a known, nonzero inode to compare against.
  for (ListType list : kListOrder) f.engine.SaveList(list);
  std::map<ListType, ino_t> before;
  for (ListType list : kListOrder) {
    before[list] = InodeOf(f.settings.GetDataFolder() + std::string(records::ListFileName(list)));
    ASSERT_NE(before[list], 0u);
  }
  // Returns the lists, in kListOrder, whose file inode changed since the last call, and makes the
  // current inodes the new baseline.
  auto written = [&] {
    std::vector<ListType> lists;
    for (ListType list : kListOrder) {
      const ino_t now = InodeOf(f.settings.GetDataFolder() + std::string(records::ListFileName(list)));
      if (now != before[list]) lists.push_back(list);
      before[list] = now;
    }
    return lists;
  };

  f.engine.OnSaveTimer();
  EXPECT_EQ(written(), std::vector<ListType>{});

  f.listsChanged.Set(ListType::kDdns);
  f.listsChanged.Set(ListType::kSmtp);
  f.engine.OnSaveTimer();
  EXPECT_EQ(written(), (std::vector<ListType>{ListType::kDdns, ListType::kSmtp}));
  f.engine.OnSaveTimer();
  EXPECT_EQ(written(), std::vector<ListType>{});

  const std::string http = f.settings.GetDataFolder() + "http.mon";
  ASSERT_EQ(::unlink(http.c_str()), 0);
  ASSERT_EQ(::mkdir(http.c_str(), 0700), 0);
  // Takes the folder's inode as http.mon's baseline, so only later writes count.
  written();  // the folder in http.mon's place
  f.listsChanged.Set(ListType::kHttp);
  f.listsChanged.Set(ListType::kIcmp);
  f.engine.OnSaveTimer();
  // http.mon could not be replaced, so only icmp is written, while the http flag stays set for the
  // next tick.
  EXPECT_EQ(written(), std::vector<ListType>{ListType::kIcmp});
  EXPECT_TRUE(f.listsChanged.Get(ListType::kHttp));
  EXPECT_FALSE(f.listsChanged.Get(ListType::kIcmp));
  ASSERT_EQ(::rmdir(http.c_str()), 0);
  // The folder is gone, so this tick writes http.mon and clears its flag.
  f.engine.OnSaveTimer();
  EXPECT_TRUE(persist::ReadFile(http).has_value());
  EXPECT_FALSE(f.listsChanged.Get(ListType::kHttp));
}

TEST(RegisterQueue, RefusesNullQueuesAndWrongPools) {
  EngineFixture f;
  RecordQueue<ServiceTask> other;
  f.engine.RegisterQueue(9, &other);   // not the service-task pool
  f.engine.RegisterQueue(10, static_cast<RecordQueue<ServiceTask>*>(nullptr));
  f.engine.OnDailyTimer(ServiceTask{TASK_LOG_TRIM, 0});
  ServiceTask t;
  // Both registrations were refused: other stayed empty and the task went to the fixture's own
  // queue.
  EXPECT_TRUE(other.Pop(t));
  EXPECT_FALSE(f.tasks.Pop(t));
}

}  // namespace
}  // namespace velmora::engine
