#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/stop/stop_signal.h"

namespace velmora::stop {
namespace {

using namespace std::chrono_literals;

// A connected socket pair: one end is waited on, the other writes to it.
class SocketPair {
 public:
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0); }
  ~SocketPair() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int Waited() const { return fds_[0]; }
  void Send() { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }

 private:
  int fds_[2] = {-1, -1};
};

class StopSignalTest : public ::testing::Test {
 protected:
  void TearDown() override { LowerStopForTests(); }
};

TEST_F(StopSignalTest, AWaitEndsWithItsDescriptorItsTimeOrTheStop) {
  SocketPair pair;
  EXPECT_EQ(WaitForFd(pair.Waited(), POLLIN, 20ms), WaitResult::TimedOut);
  pair.Send();
  short revents = 0;
  EXPECT_EQ(WaitForFd(pair.Waited(), POLLIN, 20ms, &revents), WaitResult::Ready);
  EXPECT_TRUE(revents & POLLIN);
  EXPECT_FALSE(StopRaised());
  RaiseStop();
  EXPECT_TRUE(StopRaised());
  // A raised stop wins over a ready descriptor, so a loop that reads forever still ends.
  EXPECT_EQ(WaitForFd(pair.Waited(), POLLIN, 20ms), WaitResult::Stopped);
  EXPECT_TRUE(WaitForStop(0ms));
  LowerStopForTests();
  EXPECT_FALSE(StopRaised());
  EXPECT_FALSE(WaitForStop(10ms));
}

TEST_F(StopSignalTest, RaisingFromAnotherThreadEndsAWaitWithoutLimit) {
  SocketPair pair;
  std::thread raiser([] {
    std::this_thread::sleep_for(30ms);
    RaiseStop();
  });
  EXPECT_EQ(WaitForFd(pair.Waited(), POLLIN, -1ms), WaitResult::Stopped);
  raiser.join();
}

TEST_F(StopSignalTest, AWaitOnABadDescriptorFailsOrShowsTheError) {
  short revents = 0;
  const WaitResult result = WaitForFd(12345, POLLIN, 10ms, &revents);
  // poll reports a descriptor that is not open as POLLNVAL on it.
  ASSERT_EQ(result, WaitResult::Ready);
  EXPECT_TRUE(revents & POLLNVAL);
}

}  // namespace
}  // namespace velmora::stop
