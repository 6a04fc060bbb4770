#pragma once
// The worker of the dynamic-DNS pool: updates one account through a fresh worker of its
// provider, stores the status, raises the update events, logs a line and tells the consoles.
// An account whose provider's worker cannot be created (no installed provider has its id, or its
// class cannot be found or loaded) ends with the status Error and the reason in its log line.
// Two updates of one account never run at once, so the address published last is the newest.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "plugins/common/plugin_interfaces.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

// The update pool runs two threads. The second takes an update only once the first has been on
// one for this long: accounts whose provider answers sooner are updated in a row on one thread,
// and a slow provider holds back the other accounts for no longer than about this.
inline constexpr std::chrono::milliseconds kUpdateHelperDelay{50};

inline constexpr const char* kNoAddressMessage = "Error IP in cache file. Check IP Detection Method!";

// One lock per account, shared by the update threads. Only accounts being updated (or waited
// for) have a lock: the last one to let go of an account's lock removes it, so acquiring and
// releasing cost a search among the updates under way, however many accounts there are.
class AccountUpdateLocks {
  struct Slot {
    std::mutex mutex;
    size_t users = 0;  // holders and waiters; guarded by the map's mutex
  };
  using Slots = std::map<const DdnsAccount*, Slot>;

 public:
  // The account's lock, held for the guard's life.
  class Held {
   public:
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), slot_(other.slot_) {}
    Held& operator=(Held&&) = delete;
    ~Held() {
      if (owner_) owner_->Release(slot_);
    }

   private:
    friend class AccountUpdateLocks;
    Held(AccountUpdateLocks* owner, Slots::iterator slot) : owner_(owner), slot_(slot) {}
    AccountUpdateLocks* owner_;
    Slots::iterator slot_;
  };

  // Waits while another thread updates the account. The caller keeps the account alive while
  // it holds the guard (a job holds its record).
  Held Acquire(const std::shared_ptr<DdnsAccount>& account);

  // Accounts that have a lock now (being updated or waited for).
  size_t Tracked();

 private:
  void Release(Slots::iterator slot);

  std::mutex mutex_;
  Slots slots_;  // node-based: a slot stays where it is while others come and go
};

class DdnsUpdateWorker : public JobWorker<UpdateJob> {
 public:
  DdnsUpdateWorker(MonitorEngine& engine, AccountUpdateLocks& locks) : engine_(engine), locks_(locks) {}
  void Handle(UpdateJob& job) override;

 private:
  void Finish(const UpdateJob& job, int16_t oldStatus, int16_t newStatus, const std::string& name,
              const std::string& address, const std::string& message);
  MonitorEngine& engine_;
  AccountUpdateLocks& locks_;
};

}  // namespace velmora::engine
