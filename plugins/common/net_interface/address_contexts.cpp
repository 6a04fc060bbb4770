/*
 * A process-wide registry, guarded by one mutex, that maps each context number to the interface
 * index, address and prefix length it stands for.
 */
#include "plugins/common/net_interface/address_contexts.h"

namespace velmora::net_interface {

AddressContexts& AddressContexts::Instance() {
  static AddressContexts contexts;
  return contexts;
}

uint32_t AddressContexts::Register(const AddedAddress& added) {
  std::lock_guard lock(mutex_);
  // Skips 0 and every number still registered, so even after last_ wraps around, a live context is
  // never handed out twice.
  do {
    ++last_;
  } while (last_ == 0 || entries_.count(last_) != 0);
  entries_[last_] = added;
  return last_;
}

bool AddressContexts::Find(uint32_t context, AddedAddress& out) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(context);
  if (found == entries_.end()) return false;
  out = found->second;
  return true;
}

void AddressContexts::Forget(uint32_t context) {
  std::lock_guard lock(mutex_);
  entries_.erase(context);
}

}  // namespace velmora::net_interface
