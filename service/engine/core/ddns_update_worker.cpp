/*
 * Implements the per-account update locks and the update pool's job handler. Handle creates a
 * fresh worker of the account's provider, then takes the account's lock. It reads the name, the
 * old status and the cached address of the account's detection method, runs the provider when
 * there is an address, and hands the outcome to Finish. Finish posts events that compare the old
 * and the new status, logs a line, stores a changed status, arms or resets the retry and pushes
 * the status to the consoles.
 */
#include "service/engine/core/ddns_update_worker.h"

#include <exception>

#include "platform/com/activation.h"
#include "protocol/records/item_notices.h"
#include "protocol/wire/message_codes.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/common/settings_record.h"

namespace velmora::engine {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// The map lock is held only to find or make the slot and count this caller. The account's own
// mutex is taken after that lock is dropped, so a thread waiting for one account never keeps
// others from theirs. The slot stays valid while its count is above zero.
AccountUpdateLocks::Held AccountUpdateLocks::Acquire(const std::shared_ptr<DdnsAccount>& account) {
  Slots::iterator slot;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    slot = slots_.try_emplace(account.get()).first;
    ++slot->second.users;
  }
  slot->second.mutex.lock();
  return Held(this, slot);
}

// Unlocks before taking the map lock; the last user erases the slot, e.g. with one holder and one
// waiter the slot lives until the waiter releases too.
void AccountUpdateLocks::Release(Slots::iterator slot) {
  slot->second.mutex.unlock();
  std::lock_guard<std::mutex> guard(mutex_);
  if (--slot->second.users == 0) slots_.erase(slot);
}

size_t AccountUpdateLocks::Tracked() {
  std::lock_guard<std::mutex> guard(mutex_);
  return slots_.size();
}

namespace {

// Why the account's provider has no worker to update it with.
std::string NoProviderMessage(const UpdateJob& job, const std::string& error) {
  // A null class id means no class was found for the provider id; otherwise creation itself failed
  // and its error is given.
  if (job.clsid.IsNull()) {
    return "no installed provider has the account's provider id " + std::to_string(job.record->GetProviderId());
  }
  return "the provider cannot be created: " + error;
}

}  // namespace

void DdnsUpdateWorker::Handle(UpdateJob& job) {
  if (!job.record || !job.record->IsUpdateEnabled()) return;
  com::ComPtr<plugins::IIPUpdate> update;
  std::string createError;
  // The worker is created before the account's lock is taken, so loading the provider does not
  // lengthen the time the lock is held.
  const bool created = com::SUCCEEDED(com::CreateInstance(job.clsid, update, &createError)) && update;

  auto serial = locks_.Acquire(job.record);
  EngineContext& ctx = engine_.Context();
  auto& account = *job.record;
  const std::string name = account.GetName().value_or("");
  // Read under the lock, so the events compare against the status the previous update of this
  // account left.
  const auto oldStatus = static_cast<int16_t>(account.GetStatus());
  const std::string address = ctx.ipCache.Lookup(account.GetMethodId());
  if (!created) {
    // The account says why it was not updated, and is tried again as after any error: the
    // provider may be installed again or its registration mended.
    Finish(job, oldStatus, kStatusError, name, address, NoProviderMessage(job, createError));
    return;
  }

  int16_t status = kStatusUnknown;
  std::string message;
  try {
    // Without an address the provider is not run, but it is still asked for its status.
    if (!address.empty()) {
      const std::string proxy = ctx.settings.GetProxy();
      if (!proxy.empty()) update->SetProxy(proxy);
      if (auto settings = account.GetSettings()) update->SetData(plugins::SettingsToVariant(std::move(*settings)));
      update->DoEntryPoint(address);
    }
    if (com::FAILED(update->GetErrorStatus(&status))) {
      // The provider's worker could not say how the update went: count it as an error, never as
      // the status the account had.
      status = kStatusError;
      message = "the update plug-in did not report a status";
    } else if (!address.empty()) {
      com::BSTR text;
      if (com::SUCCEEDED(update->GetErrorMessage(&text))) message = text;
    } else {
      message = kNoAddressMessage;
    }
  } catch (const std::exception& e) {
    status = kStatusError;
    message = std::string("the update failed: ") + e.what();
  }
  Finish(job, oldStatus, status, name, address, message);
}

void DdnsUpdateWorker::Finish(const UpdateJob& job, int16_t oldStatus, int16_t newStatus, const std::string& name,
                              const std::string& address, const std::string& message) {
  EngineContext& ctx = engine_.Context();
  auto& account = *job.record;
  // An account without a name posts no events and writes no log line, but its status, retry and
  // console notice are still handled.
  if (!name.empty()) {
    if (!address.empty()) {
      const NotifyDetail detail{name, address};
      // Unknown counts as good: e.g. Unknown then Error posts SWITCHED_TO_FAILED and
      // UPDATE_FAILED, while Error then Error posts only UPDATE_FAILED.
      const bool wasGood = oldStatus == kStatusUnknown || oldStatus == kStatusOk;
      const bool wasBad = oldStatus == kStatusError || oldStatus == kStatusCritical;
      const bool isBad = newStatus == kStatusError || newStatus == kStatusCritical;
      if (wasGood && isBad) engine_.PostEvent(plugins::EVG_DDNS, plugins::EVT_DDNS_UPDATE_SWITCHED_TO_FAILED, detail);
      if (wasBad && newStatus == kStatusOk)
        engine_.PostEvent(plugins::EVG_DDNS, plugins::EVT_DDNS_UPDATE_SWITCHED_TO_OK, detail);
      if (isBad) engine_.PostEvent(plugins::EVG_DDNS, plugins::EVT_DDNS_UPDATE_FAILED, detail);
      if (newStatus == kStatusOk) engine_.PostEvent(plugins::EVG_DDNS, plugins::EVT_DDNS_UPDATE_OK, detail);
    }
    ctx.log.Write("Account name: " + name + "\tUpdate status: " + std::string(plugins::UpdateStatusWord(newStatus)) +
                  "\tMessage: " + message);
  }
  // The list file holds the status: only a new one is written at the next save tick.
  if (account.GetStatus() != static_cast<uint32_t>(newStatus)) {
    account.SetStatus(static_cast<uint32_t>(newStatus));
    ctx.listsChanged.Set(account);
  }
  // Only Error and Unknown arm the retry; any other status, Critical too, resets the account's
  // retry.
  if (newStatus == kStatusError || newStatus == kStatusUnknown) {
    ctx.ddnsRetry.Set();
  } else {
    account.ResetRetry();
  }
  // The notice is built only while a console is connected.
  if (ConsoleOutlet* outlet = engine_.Outlet(); outlet && outlet->HasClients()) {
    outlet->SendToAll(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS,
                      records::WriteStatusNotice({job.id, static_cast<uint32_t>(newStatus)}));
  }
}

}  // namespace velmora::engine
