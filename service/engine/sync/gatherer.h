#pragma once
// Hands items on in batches: the first item of a batch asks a delayed runner (the service's event
// loop) to hand the batch on one gather window later, and every item added meanwhile joins it, so
// a burst of items (a round of statuses, a round's log lines) costs one hand-over instead of one
// each. Without a runner every item is handed on at once. Batches reach the sink whole, in the
// order their items were added, one at a time. Thread-safe.
//
//   Gatherer<std::string> lines([&](std::vector<std::string>& batch) { WriteAll(batch); });
//   lines.SetRunner([&loop](auto delay, auto task) { loop.PostAfter(delay, std::move(task)); });
//   lines.Add("one");  lines.Add("two");   // written together, kGatherWindow later

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::engine {

// How long an item waits for the items that follow it.
inline constexpr std::chrono::milliseconds kGatherWindow{20};

// Runs `task` once, `delay` from now, on another thread; the task may outlive what scheduled it.
using DelayedRunner = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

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
    bool now = false;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->pending.push_back(std::move(item));
      if (!state_->runner) {
        now = true;
      } else if (!state_->armed) {
        state_->armed = true;
        arm = state_->runner;
      }
    }
    if (now) {
      Flush();
    } else if (arm) {
      // The batch's hand-over holds the state only weakly: it does nothing once the gatherer is gone.
      arm(kGatherWindow, [weak = std::weak_ptr<State>(state_)] {
        if (const auto state = weak.lock()) state->Flush();
      });
    }
  }

  // Hands on what waits now (before an answer that must not overtake it, or a read of what the
  // sink wrote).
  void Flush() { state_->Flush(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    void Flush() {
      std::lock_guard<std::mutex> order(sinkMutex);
      std::vector<Item> batch;
      {
        std::lock_guard<std::mutex> lock(mutex);
        batch.swap(pending);
        armed = false;
      }
      if (!batch.empty()) sink(batch);
    }

    Sink sink;
    std::mutex sinkMutex;  // one batch at a time, so batches arrive in order
    std::mutex mutex;      // the fields below
    std::vector<Item> pending;
    DelayedRunner runner;
    bool armed = false;  // a hand-over of the pending batch is due
  };

  std::shared_ptr<State> state_;
};

}  // namespace velmora::engine
