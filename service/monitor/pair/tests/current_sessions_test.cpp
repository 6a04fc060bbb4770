// Which standby session speaks for a server: the last one greeted; an older one's close does not
// act, and a newer hello waits while the current one's close acts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "service/monitor/pair/current_sessions.h"

namespace velmora::pair {
namespace {

using namespace std::chrono_literals;

TEST(CurrentSessions, OnlyTheLastGreetedSessionsCloseActs) {
  CurrentSessions current;
  current.Claim("web", 1);
  current.Claim("web", 2);  // the active reconnected while session 1 was still open
  EXPECT_EQ(current.Current("web"), 2u);
  EXPECT_FALSE(current.BeginClose("web", 1));
  current.Release("web", 1);  // nor does it take the name from the current one
  EXPECT_EQ(current.Current("web"), 2u);
  ASSERT_TRUE(current.BeginClose("web", 2));
  current.EndClose("web", 2);
  EXPECT_EQ(current.Current("web"), 0u);
  EXPECT_FALSE(current.BeginClose("db", 3));  // never greeted
}

TEST(CurrentSessions, AHelloWaitsWhileTheCurrentSessionsCloseActs) {
  CurrentSessions current;
  current.Claim("web", 1);
  ASSERT_TRUE(current.BeginClose("web", 1));
  std::atomic<bool> claimed{false};
  std::thread hello([&] {
    current.Claim("web", 2);
    claimed = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(claimed.load());
  EXPECT_EQ(current.Current("web"), 1u);
  current.EndClose("web", 1);
  hello.join();
  EXPECT_TRUE(claimed.load());
  EXPECT_EQ(current.Current("web"), 2u);
}

}  // namespace
}  // namespace velmora::pair
