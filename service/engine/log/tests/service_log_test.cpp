#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/persist/atomic_file.h"
#include "service/engine/log/service_log.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

class ServiceLogTest : public ::testing::Test {
 protected:
  std::string Folder() const { return root_.path() + "/"; }
  std::string File() const { return Folder() + "LogFile.txt"; }
  std::string Contents() const { return persist::ReadTextFile(File()).value_or("<missing>"); }

  testing::TempMachineRoot root_;
  int32_t limit_ = 10240;
  // 2006-07-01 13:05:09 UTC
  std::time_t now_ = 1151759109;
};

TEST(LogLine, PrefixIsMonthDayYearThenTime) {
  struct Case {
    int year, month, day, hour, minute, second;  // as std::tm counts them
    const char* prefix;
  };
  for (const Case& c : {Case{106, 6, 1, 3, 5, 9, "07/01/06\t03:05:09\t"},
                        Case{199, 11, 31, 23, 59, 58, "12/31/99\t23:59:58\t"}}) {
    std::tm t{};
    t.tm_year = c.year;
    t.tm_mon = c.month;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(LogLinePrefix(t), c.prefix);
  }
}

TEST_F(ServiceLogTest, WritesLinesWithCrLfAndReadAllGivesLineFeeds) {
  ::setenv("TZ", "UTC", 1);
  ServiceLog log(Folder(), [&] { return limit_; }, [&] { return now_; });
  EXPECT_FALSE(log.Write("lost while closed"));
  log.Open();
  ASSERT_TRUE(log.Write("Velmora has started!"));
  ASSERT_TRUE(log.Write("a\tb"));
  EXPECT_EQ(Contents(), "07/01/06\t13:05:09\tVelmora has started!\r\n07/01/06\t13:05:09\ta\tb\r\n");
  const auto all = log.ReadAll();
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, "07/01/06\t13:05:09\tVelmora has started!\n07/01/06\t13:05:09\ta\tb\n");
  EXPECT_EQ(log.GetSize(), static_cast<int32_t>(Contents().size()));
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::unsetenv("TZ");
}

// With a runner, the lines of one window are appended together when it runs, stamped with the
// time each was written; reading, trimming and closing the log append what waits first.
TEST_F(ServiceLogTest, LinesOfAWindowAreAppendedTogether) {
  ::setenv("TZ", "UTC", 1);
  std::vector<std::function<void()>> tasks;
  const auto runAll = [&tasks] {
    auto due = std::move(tasks);
    tasks.clear();
    for (auto& task : due) task();
  };
  ServiceLog log(Folder(), [&] { return limit_; }, [&] { return now_; });
  log.Open();
  log.SetRunner([&tasks](std::chrono::milliseconds, std::function<void()> task) -> std::function<void()> {
    tasks.push_back(std::move(task));
    return {};
  });
  ASSERT_TRUE(log.Write("first"));
  ++now_;
  ASSERT_TRUE(log.Write("second"));
  EXPECT_EQ(Contents(), "");
  EXPECT_EQ(tasks.size(), 1u);
  runAll();
  EXPECT_EQ(Contents(), "07/01/06\t13:05:09\tfirst\r\n07/01/06\t13:05:10\tsecond\r\n");

  ASSERT_TRUE(log.Write("third"));
  EXPECT_NE(log.ReadAll().value_or("").find("\tthird\n"), std::string::npos);
  ASSERT_TRUE(log.Write("fourth"));
  log.Close();
  EXPECT_NE(Contents().find("\tfourth\r\n"), std::string::npos);
  runAll();  // nothing left to append
  EXPECT_EQ(Contents().find("fourth"), Contents().rfind("fourth"));
  ::unsetenv("TZ");
}

// The process's file size limit stands in for a full disk while it lives: the kernel writes what
// fits below it and refuses the rest, as it does on a disk that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  sighandler_t oldSignal_ = SIG_DFL;
};

// A line the file cannot take whole is taken back, so the file holds whole lines only and the
// next line starts on a line of its own; the lines lost are counted, and the first append that
// goes in again begins with their count. Of a batch, the lines that went in whole stay. A count
// that cannot be written either is not itself counted as lost.
TEST_F(ServiceLogTest, ALineThatCannotBeWrittenWholeIsTakenBackAndCounted) {
  ::setenv("TZ", "UTC", 1);
  std::vector<std::function<void()>> tasks;
  ServiceLog log(Folder(), [&] { return limit_; }, [&] { return now_; });
  log.Open();
  const std::string prefix = "07/01/06\t13:05:09\t";
  const auto line = [&](const std::string& text) { return prefix + text + "\r\n"; };
  ASSERT_TRUE(log.Write("first"));
  const std::string kept = line("first");
  ASSERT_EQ(Contents(), kept);
  {
    FileSizeLimit full(kept.size() + 10);
    ASSERT_TRUE(log.Write("second, cut ten bytes in"));
    EXPECT_EQ(Contents(), kept);
    ASSERT_TRUE(log.Write("third"));
    EXPECT_EQ(Contents(), kept);
  }
  {
    // Room for the count and one line of a batch of three: the count and "a" stay, "b" is taken
    // back, "c" never went.
    const std::string count = line("2 log lines were lost: the log could not be written (File too large)");
    FileSizeLimit full(kept.size() + count.size() + line("a").size() + 3);
    log.SetRunner([&tasks](std::chrono::milliseconds, std::function<void()> task) -> std::function<void()> {
      tasks.push_back(std::move(task));
      return {};
    });
    for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(log.Write(text));
    ASSERT_EQ(tasks.size(), 1u);
    tasks.front()();
    EXPECT_EQ(Contents(), kept + count + line("a"));
    // Still full: neither the count nor the line goes in, and only the line is counted.
    log.SetRunner(nullptr);
    ASSERT_TRUE(log.Write("d"));
    EXPECT_EQ(Contents(), kept + count + line("a"));
  }
  ASSERT_TRUE(log.Write("room again"));
  const std::string all = kept + line("2 log lines were lost: the log could not be written (File too large)") +
                          line("a") + line("3 log lines were lost: the log could not be written (File too large)") +
                          line("room again");
  EXPECT_EQ(Contents(), all);
  ASSERT_TRUE(log.Write("after"));
  EXPECT_EQ(Contents(), all + line("after"));
  ::unsetenv("TZ");
}

TEST_F(ServiceLogTest, ControlCharactersCannotForgeLines) {
  ServiceLog log(Folder(), [&] { return limit_; });
  log.Open();
  log.Write("name\r\n01/01/99\t00:00:00\tforged\x1b[2J");
  const std::string text = Contents();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_NE(text.find("name??01/01/99\t00:00:00\tforged?[2J"), std::string::npos) << text;
}

struct TrimCase {
  const char* name;
  int32_t limit;
  size_t size;
  bool emptied;
};

class ServiceLogTrim : public ServiceLogTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(ServiceLogTrim, EmptiesOnlyWhenLongerThanTheLimit) {
  ASSERT_TRUE(persist::WriteFileAtomic(File(), std::string(GetParam().size, 'x')));
  limit_ = 1 << 30;
  ServiceLog log(Folder(), [&] { return limit_; });
  log.Open();
  limit_ = GetParam().limit;
  log.Trim();
  EXPECT_EQ(log.GetSize(), GetParam().emptied ? 0 : static_cast<int32_t>(GetParam().size));
  EXPECT_TRUE(log.Write("after"));  // still open either way
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceLogTrim,
                         ::testing::Values(TrimCase{"exactly_the_limit", 100, 100, false},
                                           TrimCase{"one_byte_more", 100, 101, true},
                                           TrimCase{"zero_limit_empties_any", 0, 1, true},
                                           TrimCase{"zero_limit_empty_log", 0, 0, false},
                                           TrimCase{"negative_limit", -1, 0, true}),
                         [](const auto& tc) { return tc.param.name; });

TEST_F(ServiceLogTest, OpenEmptiesALogOverTheLimitAndClearEmptiesAlways) {
  ASSERT_TRUE(persist::WriteFileAtomic(File(), std::string(200, 'x')));
  limit_ = 100;
  ServiceLog log(Folder(), [&] { return limit_; });
  log.Open();
  EXPECT_EQ(log.GetSize(), 0);
  log.Write("one");
  EXPECT_GT(log.GetSize(), 0);
  EXPECT_TRUE(log.Clear());
  EXPECT_EQ(log.GetSize(), 0);
  EXPECT_FALSE(log.ReadAll().has_value());
}

TEST_F(ServiceLogTest, ClearRecreatesARemovedFile) {
  ServiceLog log(Folder(), [&] { return limit_; });
  log.Open();
  ASSERT_EQ(::unlink(File().c_str()), 0);
  EXPECT_TRUE(log.Clear());
  EXPECT_TRUE(log.Write("back"));
  EXPECT_NE(Contents().find("back"), std::string::npos);
}

TEST_F(ServiceLogTest, LinesFromManyThreadsNeverInterleave) {
  ServiceLog log(Folder(), [&] { return limit_; });
  limit_ = 1 << 30;
  log.Open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) log.Write(std::string(50, static_cast<char>('a' + t)));
    });
  }
  for (auto& th : threads) th.join();
  const auto all = log.ReadAll();
  ASSERT_TRUE(all);
  size_t lines = 0, start = 0;
  while (start < all->size()) {
    const size_t end = all->find('\n', start);
    const std::string line = all->substr(start, end - start);
    const std::string body = line.substr(line.rfind('\t') + 1);
    EXPECT_EQ(body, std::string(50, body[0]));
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(lines, 800u);
}

}  // namespace
}  // namespace velmora::engine
