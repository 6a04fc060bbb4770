#pragma once
// A first-in first-out queue of record copies shared between threads. Pop never blocks and tells
// whether the queue was empty; WaitPop lets an idle worker sleep until a record arrives or it is
// woken to stop, instead of polling.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace velmora::engine {

template <typename Record>
class RecordQueue {
 public:
  void Push(Record record) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(std::move(record));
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
    { std::lock_guard<std::mutex> lock(mutex_); }
    ready_.notify_all();
  }

  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
  }

 private:
  bool TakeFront(Record& out) {
    if (records_.empty()) return true;
    out = std::move(records_.front());
    records_.pop_front();
    return false;
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Record> records_;
};

}  // namespace velmora::engine
