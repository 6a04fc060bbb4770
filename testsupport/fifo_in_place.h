#pragma once
// A FIFO put where a file belongs (a registry hive, a data file), for tests that show a reader
// is never held by one: opening a FIFO for reading waits for a writer. A reader that waits anyway
// is let go by the test opening the FIFO for writing, so such a test fails instead of hanging.
//
//   FifoInPlace fifo(path);
//   ASSERT_TRUE(fifo.ok());
//   EXPECT_TRUE(fifo.FinishesWithin([&] { result = ReadSomething(path); }, 5s));

#include <chrono>
#include <functional>
#include <string>

namespace velmora::testing {

class FifoInPlace {
 public:
  // Removes whatever is at `path` and makes a FIFO there.
  explicit FifoInPlace(std::string path);
  ~FifoInPlace();  // lets go of any reader still waiting on it, and removes it
  FifoInPlace(const FifoInPlace&) = delete;
  FifoInPlace& operator=(const FifoInPlace&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

  // Runs `code` on a thread of its own; true when it ended within `limit`. When it did not, the
  // FIFO is opened for writing until it ends, so that a reader waiting on it is let go.
  bool FinishesWithin(const std::function<void()>& code, std::chrono::milliseconds limit);

 private:
  // Opens the FIFO for writing and closes it again, which lets go of a reader waiting to open it.
  void ReleaseReaders();

  std::string path_;
  bool ok_ = false;
};

}  // namespace velmora::testing
