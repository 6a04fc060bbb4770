#pragma once
// The worker of the dynamic-DNS pool: updates one account through a fresh worker of its
// provider, stores the status, raises the update events, logs a line and tells the consoles.
// Two updates of one account never run at once, so the address published last is the newest.

#include <map>
#include <memory>
#include <mutex>

#include "plugins/common/plugin_interfaces.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

inline constexpr const char* kNoAddressMessage = "Error IP in cache file. Check IP Detection Method!";

// One lock per account, shared by the update threads.
class AccountUpdateLocks {
 public:
  // Holds the account's lock for the guard's life.
  std::unique_lock<std::mutex> Acquire(const std::shared_ptr<records::DdnsAccount>& account);

 private:
  std::mutex mutex_;
  std::map<const records::DdnsAccount*, std::pair<std::weak_ptr<records::DdnsAccount>, std::shared_ptr<std::mutex>>>
      locks_;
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
