#pragma once
// A first-in first-out queue of record copies shared between threads. Pop never blocks and tells
// whether the queue was empty; WaitPop lets an idle worker sleep until a record arrives or it is
// woken to stop, instead of polling. A worker that also waits on descriptors of its own (a socket)
// polls the queue's wake descriptor beside them, which every Push and Wake makes readable.

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace velmora::engine {

template <typename Record>
class RecordQueue {
 public:
  RecordQueue() = default;
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;
  ~RecordQueue() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  void Push(Record record) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(std::move(record));
      SignalLocked();
    }
    ready_.notify_one();
  }

  // Returns true when the queue was empty (and leaves `out` untouched); otherwise moves the front
  // record into `out`, removes it and returns false.
  bool Pop(Record& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    return TakeFront(out);
  }

  // Waits until a record is there or `stop()` holds (checked after every Wake). Returns true when
  // a record was taken.
  bool WaitPop(Record& out, const std::function<bool()>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return !records_.empty() || stop(); });
    if (stop()) return false;
    return !TakeFront(out);
  }

  // Wakes every waiter so that it checks its stop condition.
  void Wake() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      SignalLocked();
    }
    ready_.notify_all();
  }

  // A descriptor that becomes readable (POLLIN) at every Push and Wake until ClearWake; made at
  // the first call. -1 when the system could not make one.
  int WakeHandle() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (wakeFd_ < 0) {
      wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (wakeFd_ >= 0 && !records_.empty()) SignalLocked();
    }
    return wakeFd_;
  }
  // Makes the wake descriptor unreadable again. A waiter clears it before it looks at the queue,
  // so a record pushed after the look makes it readable anew.
  void ClearWake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (wakeFd_ < 0) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
  }

  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
  }

 private:
  void SignalLocked() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }
  bool TakeFront(Record& out) {
    if (records_.empty()) return true;
    out = std::move(records_.front());
    records_.pop_front();
    return false;
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Record> records_;
  int wakeFd_ = -1;
};

}  // namespace velmora::engine
