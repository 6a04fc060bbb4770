#include "service/engine/sync/gatherer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::engine {
namespace {

using Batches = std::vector<std::vector<int>>;

// A runner that keeps the tasks it is given until the test runs them, and the delays asked for.
struct HeldTasks {
  DelayedRunner Runner() {
    return [this](std::chrono::milliseconds delay, std::function<void()> task) -> std::function<void()> {
      delays.push_back(delay);
      tasks.push_back(std::move(task));
      return [this, index = tasks.size() - 1] { cancelled.push_back(index); };
    };
  }
  void RunAll() {
    auto due = std::move(tasks);
    tasks.clear();
    for (auto& task : due) task();
  }
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::function<void()>> tasks;
  std::vector<size_t> cancelled;  // which tasks were called off, in order
};

TEST(Gatherer, WithoutARunnerEveryItemPassesAtOnce) {
  Batches batches;
  Gatherer<int> gatherer([&](std::vector<int>& batch) { batches.push_back(batch); });
  gatherer.Add(1);
  gatherer.Add(2);
  EXPECT_EQ(batches, (Batches{{1}, {2}}));
}

// Items added within a window go on together, in order, at the one hand-over their first item
// asked for; the next item starts a new batch.
TEST(Gatherer, ItemsOfOneWindowGoTogetherInOrder) {
  Batches batches;
  HeldTasks held;
  Gatherer<int> gatherer([&](std::vector<int>& batch) { batches.push_back(batch); });
  gatherer.SetRunner(held.Runner());
  for (int i = 1; i <= 3; ++i) gatherer.Add(i);
  EXPECT_TRUE(batches.empty());
  ASSERT_EQ(held.tasks.size(), 1u);
  EXPECT_EQ(held.delays[0], kGatherWindow);
  held.RunAll();
  gatherer.Add(4);
  ASSERT_EQ(held.tasks.size(), 1u);
  held.RunAll();
  EXPECT_EQ(batches, (Batches{{1, 2, 3}, {4}}));
  EXPECT_TRUE(held.cancelled.empty());  // a hand-over that ran has nothing to call off
}

// What waits is handed on early by a flush, by dropping the runner and by the gatherer's end,
// each of which calls off the batch's hand-over; one that comes after the gatherer is gone does
// nothing.
TEST(Gatherer, FlushesHandOnWhatWaits) {
  Batches batches;
  HeldTasks held;
  {
    Gatherer<int> gatherer([&](std::vector<int>& batch) { batches.push_back(batch); });
    gatherer.SetRunner(held.Runner());
    gatherer.Add(1);
    gatherer.Flush();
    held.RunAll();  // nothing left for the hand-over
    gatherer.Add(2);
    gatherer.SetRunner(nullptr);
    gatherer.Add(3);
    gatherer.SetRunner(held.Runner());
    gatherer.Add(4);
  }
  // The hand-overs of 1 and 2 were the first task of the held ones at the time, that of 4 the second.
  EXPECT_EQ(held.cancelled, (std::vector<size_t>{0, 0, 1}));
  held.RunAll();
  EXPECT_EQ(batches, (Batches{{1}, {2}, {3}, {4}}));
}

// A flush on another thread between a batch asking for its hand-over and the runner answering:
// the hand-over, no longer needed, is called off at once, and the next batch asks for its own.
TEST(Gatherer, AHandOverAskedForAFlushedBatchIsCalledOff) {
  Batches batches;
  HeldTasks held;
  Gatherer<int> gatherer([&](std::vector<int>& batch) { batches.push_back(batch); });
  const DelayedRunner holding = held.Runner();
  bool flushWhileArming = true;
  gatherer.SetRunner([&](std::chrono::milliseconds delay, std::function<void()> task) {
    if (flushWhileArming) gatherer.Flush();
    return holding(delay, std::move(task));
  });
  gatherer.Add(1);
  EXPECT_EQ(batches, (Batches{{1}}));
  EXPECT_EQ(held.cancelled, (std::vector<size_t>{0}));
  flushWhileArming = false;
  gatherer.Add(2);
  gatherer.Flush();
  EXPECT_EQ(batches, (Batches{{1}, {2}}));
  EXPECT_EQ(held.cancelled, (std::vector<size_t>{0, 1}));
}

// Threads adding while another hands batches on: every item arrives once, each thread's items in
// the order it added them.
TEST(Gatherer, ConcurrentAddsArriveOnceAndInOrder) {
  constexpr int kThreads = 4;
  constexpr int kItems = 2000;
  std::vector<int> arrived;
  std::mutex tasksMutex;
  std::vector<std::function<void()>> tasks;
  Gatherer<int> gatherer([&](std::vector<int>& batch) { arrived.insert(arrived.end(), batch.begin(), batch.end()); });
  gatherer.SetRunner([&](std::chrono::milliseconds, std::function<void()> task) -> std::function<void()> {
    std::lock_guard lock(tasksMutex);
    tasks.push_back(std::move(task));
    return {};
  });
  std::atomic<bool> adding{true};
  std::thread runner([&] {
    while (adding) {
      std::vector<std::function<void()>> due;
      {
        std::lock_guard lock(tasksMutex);
        due.swap(tasks);
      }
      for (auto& task : due) task();
    }
  });
  std::vector<std::thread> adders;
  for (int t = 0; t < kThreads; ++t) {
    adders.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i) gatherer.Add(t * kItems + i);
    });
  }
  for (auto& adder : adders) adder.join();
  adding = false;
  runner.join();
  gatherer.Flush();
  ASSERT_EQ(arrived.size(), static_cast<size_t>(kThreads * kItems));
  std::vector<int> next(kThreads, 0);
  for (const int item : arrived) {
    const int t = item / kItems;
    EXPECT_EQ(item % kItems, next[t]++);
  }
}

}  // namespace
}  // namespace velmora::engine
