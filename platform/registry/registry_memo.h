#pragma once
// What a process derives from the registry (a class's module, an item's plug-in class), kept per
// key until the registry changes (ChangeCount moves): then everything kept is forgotten and
// derived again when next wanted. Thread-safe.
//
//   uint64_t count = 0;
//   if (auto kept = memo.Find(key, count)) return *kept;
//   Value value = Derive(key);   // without the memo's lock
//   memo.Keep(key, value, count);

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "platform/registry/registry_changes.h"

namespace velmora::registry {

template <typename Key, typename Value>
class RegistryMemo {
 public:
  // The value kept for `key` while the registry stayed as it was; nothing when none is kept.
  // `count` receives the change count that a value derived now is to be kept under.
  std::optional<Value> Find(const Key& key, uint64_t& count) {
    count = ChangeCount();
    std::lock_guard<std::mutex> lock(mutex_);
    if (count != count_) {
      kept_.clear();
      count_ = count;
    }
    const auto it = kept_.find(key);
    if (it == kept_.end()) return std::nullopt;
    return it->second;
  }

  // Keeps `value` for `key`, unless the registry changed after `count` was read.
  void Keep(const Key& key, const Value& value, uint64_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count == count_) kept_[key] = value;
  }

 private:
  std::mutex mutex_;
  uint64_t count_ = 0;
  std::map<Key, Value> kept_;
};

}  // namespace velmora::registry
