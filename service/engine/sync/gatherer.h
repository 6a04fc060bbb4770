#pragma once
// Hands items on in batches: the first item of a batch asks a delayed runner (the service's event
// loop) to hand the batch on one gather window later, and every item added meanwhile joins it, so
// a burst of items (a round of statuses, a round's log lines) costs one hand-over instead of one
// each. Without a runner every item is handed on at once. Batches reach the sink whole, in the
// order their items were added, one at a time. Thread-safe.
//
//   Gatherer<std::string> lines([&](std::vector<std::string>& batch) { WriteAll(batch); });
//   lines.SetRunner([&loop](auto delay, auto task) {
//     return [&loop, id = loop.PostAfter(delay, std::move(task))] { loop.CancelDelayed(id); };
//   });
//   lines.Add("one");  lines.Add("two");   // written together, kGatherWindow later

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::engine {

// How long an item waits for the items that follow it.
inline constexpr std::chrono::milliseconds kGatherWindow{20};

// Runs `task` once, `delay` from now, on another thread; the task may outlive what scheduled it.
// Returns what cancels the task if it has not run yet (or nothing when it cannot be cancelled).
using DelayedRunner =
    std::function<std::function<void()>(std::chrono::milliseconds delay, std::function<void()> task)>;

template <typename Item>
class Gatherer {
 public:
  using Sink = std::function<void(std::vector<Item>& batch)>;

  explicit Gatherer(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}
  ~Gatherer() { Flush(); }
  Gatherer(const Gatherer&) = delete;
  Gatherer& operator=(const Gatherer&) = delete;

  // From now on items wait for the runner; without one (null) they pass at once, and what waits
  // is handed on now.
  void SetRunner(DelayedRunner runner) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->runner = std::move(runner);
    }
    Flush();
  }

  void Add(Item item) {
    DelayedRunner arm;
    uint64_t batch = 0;
    bool now = false;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->pending.push_back(std::move(item));
      if (!state_->runner) {
        now = true;
      } else if (!state_->armed) {
        state_->armed = true;
        batch = ++state_->batches;
        arm = state_->runner;
      }
    }
    if (now) {
      Flush();
    } else if (arm) {
      // The batch's hand-over holds the state only weakly: it does nothing once the gatherer is gone.
      std::function<void()> cancel = arm(kGatherWindow, [weak = std::weak_ptr<State>(state_)] {
        if (const auto state = weak.lock()) state->Flush(/*byHandOver=*/true);
      });
      {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Kept for a flush that comes first, unless one already handed this batch on.
        if (state_->armed && state_->batches == batch) state_->cancel.swap(cancel);
      }
      if (cancel) cancel();
    }
  }

  // Hands on what waits now (before an answer that must not overtake it, a read of what the sink
  // wrote, or when the work that made the items is done); the hand-over the batch asked for is
  // called off, so that its runner does not wake for nothing.
  void Flush() { state_->Flush(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    // `byHandOver`: run by the batch's own hand-over, which has nothing left to call off.
    void Flush(bool byHandOver = false) {
      std::lock_guard<std::mutex> order(sinkMutex);
      std::vector<Item> batch;
      std::function<void()> callOff;
      {
        std::lock_guard<std::mutex> lock(mutex);
        batch.swap(pending);
        armed = false;
        callOff.swap(cancel);
      }
      if (callOff && !byHandOver) callOff();
      if (!batch.empty()) sink(batch);
    }

    Sink sink;
    std::mutex sinkMutex;  // one batch at a time, so batches arrive in order
    std::mutex mutex;      // the fields below
    std::vector<Item> pending;
    DelayedRunner runner;
    bool armed = false;            // a hand-over of the pending batch is due
    uint64_t batches = 0;          // batches that asked for a hand-over so far
    std::function<void()> cancel;  // calls off the due hand-over
  };

  std::shared_ptr<State> state_;
};

}  // namespace velmora::engine
