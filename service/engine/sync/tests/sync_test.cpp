#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "service/engine/sync/guarded_flag.h"
#include "service/engine/sync/record_queue.h"
#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {
namespace {

TEST(SyncMutex, IsRecursiveAndTimesOutForOtherThreads) {
  SyncMutex m;
  ASSERT_EQ(m.Lock(kInfinite), kWaitObject0);
  ASSERT_EQ(m.Lock(0), kWaitObject0);  // the holder takes it again
  uint32_t other = kWaitFailed;
  std::thread t([&] { other = m.Lock(20); });
  t.join();
  EXPECT_EQ(other, kWaitTimeout);
  EXPECT_NE(m.Unlock(), 0u);
  EXPECT_NE(m.Unlock(), 0u);
  std::thread u([&] {
    other = m.Lock(20);
    if (other == kWaitObject0) m.Unlock();
  });
  u.join();
  EXPECT_EQ(other, kWaitObject0);
}

TEST(ScopedLock, ReleasesWhenAnExceptionLeavesItsScope) {
  SyncMutex m;
  try {
    ScopedLock lock(m);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  uint32_t result = kWaitFailed;
  std::thread t([&] {
    result = m.Lock(50);
    if (result == kWaitObject0) m.Unlock();
  });
  t.join();
  EXPECT_EQ(result, kWaitObject0);
}

TEST(GuardedFlag, TestAndClearSeesEachSetOnce) {
  GuardedFlag f;
  EXPECT_FALSE(f.Get());
  f.Set();
  EXPECT_TRUE(f.Get());
  EXPECT_TRUE(f.TestAndClear());
  EXPECT_FALSE(f.TestAndClear());
  f.Set();
  f.Clear();
  EXPECT_FALSE(f.Get());
}

TEST(RecordQueue, PopOfEmptyQueueReportsEmptyAndLeavesRecord) {
  RecordQueue<int> q;
  int record = 7;
  EXPECT_TRUE(q.Pop(record));
  EXPECT_EQ(record, 7);
  q.Push(1);
  q.Push(2);
  EXPECT_FALSE(q.Pop(record));
  EXPECT_EQ(record, 1);
  EXPECT_FALSE(q.Pop(record));
  EXPECT_EQ(record, 2);
  EXPECT_TRUE(q.Pop(record));
}

// Two consumers share one queue: every record is taken exactly once.
TEST(RecordQueue, TwoConsumersNeverTakeTheSameRecord) {
  RecordQueue<int> q;
  std::atomic<bool> stop{false};
  std::mutex seenMutex;
  std::multiset<int> seen;
  auto consume = [&] {
    int r = 0;
    while (q.WaitPop(r, [&] { return stop.load(); })) {
      std::lock_guard<std::mutex> lock(seenMutex);
      seen.insert(r);
    }
  };
  std::thread a(consume), b(consume);
  constexpr int kRecords = 5000;
  for (int i = 0; i < kRecords; ++i) q.Push(i);
  while (true) {
    {
      std::lock_guard<std::mutex> lock(seenMutex);
      if (seen.size() == kRecords) break;
    }
    std::this_thread::yield();
  }
  stop = true;
  q.Wake();
  a.join();
  b.join();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kRecords));
  for (int i = 0; i < kRecords; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
}

TEST(RecordQueue, WakeReleasesAnIdleWaiterWhenStopped) {
  RecordQueue<int> q;
  std::atomic<bool> stop{false};
  bool took = true;
  std::thread waiter([&] {
    int r = 0;
    took = q.WaitPop(r, [&] { return stop.load(); });
  });
  stop = true;
  q.Wake();
  waiter.join();
  EXPECT_FALSE(took);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// The wake descriptor lets a worker that waits on descriptors of its own sleep on the queue too:
// every push and every wake makes it readable until it is cleared, and records queued before it
// was made count as well.
TEST(RecordQueue, WakeHandleIsReadableAfterEveryPushAndWakeUntilCleared) {
  RecordQueue<int> q;
  q.Push(1);
  const int fd = q.WakeHandle();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(q.WakeHandle(), fd);  // one descriptor for the queue's life
  EXPECT_TRUE(Readable(fd));
  q.ClearWake();
  EXPECT_FALSE(Readable(fd));
  q.Push(2);
  EXPECT_TRUE(Readable(fd));
  q.ClearWake();
  q.Wake();
  EXPECT_TRUE(Readable(fd));
  q.ClearWake();
  EXPECT_FALSE(Readable(fd));

  // A waiter on the descriptor wakes for a push from another thread.
  std::thread pusher([&] { q.Push(3); });
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 10000), 1);
  pusher.join();
}
}  // namespace
}  // namespace velmora::engine
