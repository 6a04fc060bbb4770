#pragma once
// A first-in first-out queue of record copies shared between threads. Pop never blocks and tells
// whether the queue was empty; WaitPop lets an idle worker sleep until a record arrives or it is
// woken to stop, instead of polling. A worker that also waits on descriptors of its own (a socket)
// polls the queue's wake descriptor beside them, which every Push and Wake makes readable. The
// queue counts the threads waiting on it, so that a pool can tell when a pushed record finds no
// idle thread (SetPushObserver). A thread that only helps another takes a record only when it
// may (PopWhen) and waits apart from the queue.

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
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

  // Told after a push how many records wait for which no thread is waiting (at least 1). Set it
  // before anything is pushed.
  using PushObserver = std::function<void(size_t unserved)>;
  void SetPushObserver(PushObserver observer) { observer_ = std::move(observer); }

  void Push(Record record) {
    size_t unserved = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(std::move(record));
      if (records_.size() > waiting_) unserved = records_.size() - waiting_;
      SignalLocked();
    }
    ready_.notify_one();
    if (unserved > 0 && observer_) observer_(unserved);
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
    return WaitPopFor(out, stop, std::chrono::milliseconds::max()) == Waited::kTaken;
  }

  enum class Waited { kTaken, kStopped, kIdle };
  // The same, giving up after `idle` without a record (kIdle).
  Waited WaitPopFor(Record& out, const std::function<bool()>& stop, std::chrono::milliseconds idle) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto ready = [&] { return !records_.empty() || stop(); };
    ++waiting_;
    bool woken = true;
    if (idle == std::chrono::milliseconds::max()) {
      ready_.wait(lock, ready);
    } else {
      woken = ready_.wait_for(lock, idle, ready);
    }
    --waiting_;
    if (stop()) return Waited::kStopped;
    if (!woken) return Waited::kIdle;
    TakeFront(out);
    return Waited::kTaken;
  }

  // Takes the front record when there is one and `mayTake()` holds (asked with the queue locked).
  bool PopWhen(Record& out, const std::function<bool()>& mayTake) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (records_.empty() || !mayTake()) return false;
    TakeFront(out);
    return true;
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
  size_t waiting_ = 0;                    // threads inside WaitPopFor
  PushObserver observer_;
  int wakeFd_ = -1;
};

}  // namespace velmora::engine
