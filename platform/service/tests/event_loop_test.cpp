#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/service/event_loop.h"

namespace velmora::service {
namespace {

using namespace std::chrono_literals;

// The slower timer ends the loop two of its ticks after the faster one was killed, however late
// a busy machine runs either of them: a killed timer that still fired would have ticked again by then.
TEST(EventLoop, TimersFireAtTheirPeriodAndStopWhenKilled) {
  EventLoop loop;
  int fast = 0, slowAfterKill = 0;
  EventLoop::TimerId fastId = 0;
  fastId = loop.SetTimer(10, [&] {
    if (++fast == 5) loop.KillTimer(fastId);
  });
  loop.SetTimer(60, [&] {
    if (fast >= 5 && ++slowAfterKill == 2) loop.Quit();
  });
  ASSERT_NE(fastId, 0u);
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ(fast, 5);
  EXPECT_EQ(slowAfterKill, 2);
}

TEST(EventLoop, ZeroPeriodIsRefusedAndUnknownKillIsFalse) {
  EventLoop loop;
  EXPECT_EQ(loop.SetTimer(0, [] {}), 0u);
  EXPECT_FALSE(loop.KillTimer(1234));
}

TEST(EventLoop, PostedTasksRunOnTheLoopThreadInOrder) {
  EventLoop loop;
  std::vector<int> order;
  std::thread::id loopThread;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) loop.Post([&, i] { order.push_back(i); loopThread = std::this_thread::get_id(); });
    loop.Quit();
  });
  ASSERT_TRUE(loop.Run());
  poster.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(loopThread, std::this_thread::get_id());
}

// A timer keeps its phase: a handler that holds the loop past another timer's tick delays that
// tick, but not the ones after it, which come at the timer's start plus whole periods (so timers
// started together stay together). Here the second tick of the 400 ms timer comes at 800 ms, not
// 400 ms after the late first one (1000 ms).
TEST(EventLoop, ATimerKeepsItsPhaseAfterALateTick) {
  EventLoop loop;
  const auto started = EventLoop::Clock::now();
  std::vector<std::chrono::milliseconds> ticks;
  bool slept = false;
  loop.SetTimer(100, [&] {
    if (!std::exchange(slept, true)) std::this_thread::sleep_for(500ms);
  });
  loop.SetTimer(400, [&] {
    ticks.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(EventLoop::Clock::now() - started));
    if (ticks.size() == 2) loop.Quit();
  });
  ASSERT_TRUE(loop.Run());
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_GE(ticks[0], 600ms);  // late: the first timer's handler held the loop
  EXPECT_GE(ticks[1], 800ms);
  EXPECT_LT(ticks[1], 1000ms);
}

// A task posted for later runs once, on the loop's thread, no sooner than asked; tasks posted for
// the same moment run in the order posted.
TEST(EventLoop, DelayedTasksRunOnceNoSoonerThanAsked) {
  EventLoop loop;
  std::vector<std::string> order;
  std::thread::id loopThread;
  const auto posted = EventLoop::Clock::now();
  std::chrono::milliseconds late{0};
  std::thread poster([&] {
    loop.PostAfter(60ms, [&] {
      order.push_back("late");
      late = std::chrono::duration_cast<std::chrono::milliseconds>(EventLoop::Clock::now() - posted);
      loop.Quit();
    });
    loop.PostAfter(20ms, [&] { order.push_back("first"); });
    loop.PostAfter(20ms, [&] {
      order.push_back("second");
      loopThread = std::this_thread::get_id();
    });
  });
  ASSERT_TRUE(loop.Run());
  poster.join();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "late"}));
  EXPECT_GE(late, 60ms);
  EXPECT_EQ(loopThread, std::this_thread::get_id());
}

// Tasks posted for later from another thread wake the loop when they are due, not when they are
// posted; a task posted for sooner than those waiting still runs first, on time.
TEST(EventLoop, DelayedTasksWakeTheLoopOnlyWhenDue) {
  EventLoop loop;
  std::vector<std::string> order;
  uint64_t wakeupsBeforeSooner = 0;
  std::thread poster([&] {
    std::this_thread::sleep_for(50ms);  // the loop sleeps by now
    for (int i = 0; i < 5; ++i) {
      loop.PostAfter(300ms, [&] { order.push_back("later"); });
      std::this_thread::sleep_for(5ms);
    }
    loop.PostAfter(50ms, [&] {
      order.push_back("sooner");
      wakeupsBeforeSooner = loop.Wakeups();
    });
    loop.PostAfter(400ms, [&] { loop.Quit(); });
  });
  ASSERT_TRUE(loop.Run());
  poster.join();
  EXPECT_EQ(order, (std::vector<std::string>{"sooner", "later", "later", "later", "later", "later"}));
  // The wake-up for the sooner task itself; one more on a slow machine. Not one for each post.
  EXPECT_LE(wakeupsBeforeSooner, 2u);
}

// A task called off before it is due never runs, and the loop does not wake for it: the alarm
// moves on to the next task, or goes when none is left. One that already ran cannot be called off.
TEST(EventLoop, ACancelledDelayedTaskNeitherRunsNorWakesTheLoop) {
  EventLoop loop;
  std::vector<std::string> ran;
  uint64_t wakeupsAtDone = 0;
  uint64_t wakeupsAtLater = 0;
  std::thread poster([&] {
    std::this_thread::sleep_for(50ms);  // the loop sleeps by now
    const auto done = loop.PostAfter(1ms, [&] {
      ran.push_back("done");
      wakeupsAtDone = loop.Wakeups();
    });
    std::this_thread::sleep_for(50ms);
    const auto soon = loop.PostAfter(30ms, [&] { ran.push_back("soon"); });
    const auto alone = loop.PostAfter(60ms, [&] { ran.push_back("alone"); });
    EXPECT_TRUE(loop.CancelDelayed(soon));
    EXPECT_TRUE(loop.CancelDelayed(alone));
    EXPECT_FALSE(loop.CancelDelayed(soon));
    EXPECT_FALSE(loop.CancelDelayed(done));
    loop.PostAfter(150ms, [&] {
      ran.push_back("later");
      wakeupsAtLater = loop.Wakeups() - wakeupsAtDone;
      loop.Quit();
    });
  });
  ASSERT_TRUE(loop.Run());
  poster.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"done", "later"}));
  // The wake-up for the later task itself; one more on a slow machine. None at 30 or 60 ms.
  EXPECT_LE(wakeupsAtLater, 2u);
}

// An idle loop sleeps until its next timer: over a quarter second with one 100 ms timer it
// wakes a handful of times, not thousands (a busy machine may delay a tick past the quarter).
TEST(EventLoop, IdleLoopDoesNotSpin) {
  EventLoop loop;
  int ticks = 0;
  loop.SetTimer(100, [&] { ++ticks; });
  std::thread stopper([&] {
    std::this_thread::sleep_for(250ms);
    loop.Quit();
  });
  ASSERT_TRUE(loop.Run());
  stopper.join();
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, 2);
  EXPECT_LE(loop.Wakeups(), 6u);
}

// A timer deferred until further notice does not wake the loop: over a quarter second with a
// 20 ms timer deferred at its first tick, the loop wakes for that tick and the stop, not a dozen
// times.
TEST(EventLoop, ADeferredTimerDoesNotWakeTheLoop) {
  EventLoop loop;
  int ticks = 0;
  EventLoop::TimerId id = 0;
  id = loop.SetTimer(20, [&] {
    ++ticks;
    EXPECT_TRUE(loop.DeferTimer(id, EventLoop::Clock::time_point::max()));
  });
  std::thread stopper([&] {
    std::this_thread::sleep_for(250ms);
    loop.Quit();
  });
  ASSERT_TRUE(loop.Run());
  stopper.join();
  EXPECT_EQ(ticks, 1);
  EXPECT_LE(loop.Wakeups(), 3u);
}

// A timer deferred until a moment skips its ticks before it and ticks again at the first tick of
// its phase from that moment on; a resumed timer ticks again at the next tick of its phase.
// Here a 100 ms timer started at 0 is deferred at its first tick (100 ms) until 250 ms, so its
// next tick is at 300 ms; then deferred until further notice and resumed from another thread at
// 450 ms, so its next tick is at 500 ms.
TEST(EventLoop, DeferredAndResumedTimersKeepTheirPhase) {
  EventLoop loop;
  const auto started = EventLoop::Clock::now();
  std::vector<std::chrono::milliseconds> ticks;
  EventLoop::TimerId id = 0;
  std::thread resumer;
  id = loop.SetTimer(100, [&] {
    const auto now = EventLoop::Clock::now();
    ticks.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - started));
    if (ticks.size() == 1) {
      EXPECT_TRUE(loop.DeferTimer(id, started + 250ms));
    } else if (ticks.size() == 2) {
      EXPECT_TRUE(loop.DeferTimer(id, EventLoop::Clock::time_point::max()));
      resumer = std::thread([&] {
        std::this_thread::sleep_until(started + 450ms);
        loop.Post([&] { EXPECT_TRUE(loop.ResumeTimer(id)); });
      });
    } else {
      loop.Quit();
    }
  });
  ASSERT_TRUE(loop.Run());
  resumer.join();
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_GE(ticks[0], 100ms);
  EXPECT_GE(ticks[1], 300ms);  // not 200 ms: that tick was skipped
  EXPECT_GE(ticks[2], 500ms);  // the phase's tick after the resume, not 450 ms
}

// Deferring or resuming needs a periodic timer: an unknown identifier and a task posted for later
// are refused; resuming a timer that was not deferred leaves its tick as it was.
TEST(EventLoop, DeferAndResumeTakeOnlyPeriodicTimers) {
  EventLoop loop;
  EXPECT_FALSE(loop.DeferTimer(99, EventLoop::Clock::now()));
  EXPECT_FALSE(loop.ResumeTimer(99));
  int ticks = 0;
  const EventLoop::TimerId id = loop.SetTimer(30, [&] {
    if (++ticks == 2) loop.Quit();
  });
  EXPECT_TRUE(loop.ResumeTimer(id));
  bool delayedRan = false;
  bool delayedRefused = false;
  loop.PostAfter(40ms, [&] { delayedRan = true; });
  // The delayed task is pending by now; whatever number it would have, it is no periodic timer.
  loop.Post([&] { delayedRefused = !loop.DeferTimer(id + 1, EventLoop::Clock::time_point::max()); });
  ASSERT_TRUE(loop.Run());
  EXPECT_TRUE(delayedRefused);
  EXPECT_TRUE(delayedRan);
  EXPECT_EQ(ticks, 2);
}

// A deferral ends at the first tick of the timer's phase at or after the moment it names, never
// between two ticks; a moment before the timer's next tick leaves that tick as it is. On a clock
// the test moves: a 1 s timer whose first tick comes 1.25 s after its start, deferred at once.
TEST(EventLoop, ADeferralEndsAtTheFirstTickOfThePhaseFromItsMoment) {
  const struct {
    std::chrono::milliseconds until;  // from the first tick
    std::chrono::milliseconds tick;   // the next tick, from the first
  } cases[] = {{-900ms, 0ms}, {0ms, 0ms}, {1ms, 1000ms}, {999ms, 1000ms}, {1000ms, 1000ms}, {5001ms, 6000ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.until.count());
    auto now = EventLoop::Clock::time_point() + 1h;
    EventLoop loop([&] { return now; });
    int ticks = 0;
    const EventLoop::TimerId id = loop.SetTimer(1000, [&] { ++ticks; }, 250ms);
    const auto first = now + 1250ms;
    ASSERT_TRUE(loop.DeferTimer(id, first + c.until));
    // A pass of the loop at `at`: whatever is due then has ticked once it returns.
    const auto passAt = [&](EventLoop::Clock::time_point at) {
      now = at;
      loop.Post([&] { loop.Post([&] { loop.Quit(); }); });
      return loop.Run();
    };
    ASSERT_TRUE(passAt(first + c.tick - 1ms));
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(passAt(first + c.tick));
    EXPECT_EQ(ticks, 1);
  }
}

TEST(EventLoop, ReadHandlerRunsWhenDescriptorIsReadable) {
  EventLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string got;
  loop.AddReadHandler(fds[0], [&] {
    char c;
    if (::read(fds[0], &c, 1) == 1) got += c;
    if (got == "ab") loop.Quit();
  });
  ASSERT_EQ(::write(fds[1], "ab", 2), 2);
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ(got, "ab");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace velmora::service
