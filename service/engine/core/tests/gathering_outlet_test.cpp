#include "service/engine/core/gathering_outlet.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "service/engine/core/tests/fake_outlet.h"

namespace velmora::engine {
namespace {

using Sent = FakeOutlet::Sent;

class GatheringOutletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_.sessions = {7};
    outlet_.SetRunner(
        [this](std::chrono::milliseconds, std::function<void()> task) -> std::function<void()> {
          tasks_.push_back(std::move(task));
          return {};
        });
  }
  void RunTasks() {
    auto due = std::move(tasks_);
    tasks_.clear();
    for (auto& task : due) task();
  }

  FakeOutlet console_;
  GatheringOutlet outlet_{console_};
  std::vector<std::function<void()>> tasks_;
};

// The pushes of one window reach the console server in one hand-over, each message as it was
// made and in order.
TEST_F(GatheringOutletTest, PushesOfAWindowGoInOneHandOver) {
  outlet_.SendToAll(2, 304, {1, 0, 0, 0, 2, 0, 0, 0});
  outlet_.SendToAll(2, 201, {5, 0, 0, 0});
  outlet_.SendAllToAll({{2, 304, {2, 0, 0, 0, 3, 0, 0, 0}}});
  EXPECT_TRUE(console_.sent.empty());
  ASSERT_EQ(tasks_.size(), 1u);
  RunTasks();
  EXPECT_EQ(console_.batches, 1);
  EXPECT_EQ(console_.sent, (std::vector<Sent>{{0, 2, 304, {1, 0, 0, 0, 2, 0, 0, 0}},
                                              {0, 2, 201, {5, 0, 0, 0}},
                                              {0, 2, 304, {2, 0, 0, 0, 3, 0, 0, 0}}}));
}

// An answer to one session never overtakes a push made before it.
TEST_F(GatheringOutletTest, AnAnswerFollowsThePushesMadeBeforeIt) {
  outlet_.SendToAll(2, 304, {1});
  EXPECT_TRUE(outlet_.SendTo(7, 2, 101, {9}));
  EXPECT_FALSE(outlet_.SendTo(8, 2, 101, {9}));
  EXPECT_EQ(console_.sent, (std::vector<Sent>{{0, 2, 304, {1}}, {7, 2, 101, {9}}}));
  RunTasks();
  EXPECT_EQ(console_.sent.size(), 2u);
  EXPECT_TRUE(outlet_.HasSession(7));
}

// With no console connected a push is dropped at once: nothing is kept and nothing is armed.
TEST_F(GatheringOutletTest, APushWithNoConsoleArmsNothing) {
  console_.sessions.clear();
  outlet_.SendToAll(2, 306, {1, 0, 0, 0});
  outlet_.SendAllToAll({{2, 304, {1}}});
  EXPECT_TRUE(tasks_.empty());
  console_.sessions = {7};
  RunTasks();
  EXPECT_TRUE(console_.sent.empty());
}

TEST_F(GatheringOutletTest, WithoutARunnerPushesGoAtOnce) {
  outlet_.SendToAll(2, 304, {1});
  outlet_.SetRunner(nullptr);
  EXPECT_EQ(console_.sent.size(), 1u);
  outlet_.SendToAll(2, 304, {2});
  EXPECT_EQ(console_.sent.size(), 2u);
}

}  // namespace
}  // namespace velmora::engine
