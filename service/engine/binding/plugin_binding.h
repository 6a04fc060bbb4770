#pragma once
// How the service turns an item's plug-in id into a class, and how its worker threads keep
// plug-in objects.
//
// The plug-ins on offer are listed in the registry, per kind, as values component1,
// component2, ... under the service's key; the first listed class whose GetID answers the
// item's id is the item's class.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "plugins/common/plugin_interfaces.h"
#include "protocol/records/list_type.h"

namespace velmora::engine {

// The class of a plug-in list (detection methods, accounts, notification methods) whose GetID
// answers `id`; GUID_NULL when none does. Each (list, id) is searched once and the answer kept
// until the registry changes. Thread-safe.
com::Guid FindPluginClass(records::ListType list, int32_t id);

// The registry key that lists the worker classes of a plug-in list ("" for other lists).
std::string ComponentListKey(records::ListType list);

// One thread's plug-in objects of one interface, one per class, in the order first used.
template <typename Interface>
class PluginInstanceCache {
 public:
  ~PluginInstanceCache() { ReleaseAll(); }

  Interface* Find(const com::Guid& clsid) const {
    for (const auto& [object, id] : entries_) {
      if (id == clsid && object) return object.Get();
    }
    return nullptr;
  }

  // The cached object of the class, or a new one (cached only when it could be created).
  Interface* GetOrCreate(const com::Guid& clsid) {
    if (Interface* found = Find(clsid)) return found;
    com::ComPtr<Interface> object;
    if (com::FAILED(com::CreateInstance(clsid, object)) || !object) return nullptr;
    entries_.emplace_back(std::move(object), clsid);
    return entries_.back().first.Get();
  }

  // Releases and forgets the first object of the class; false when there was none.
  bool Remove(const com::Guid& clsid) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second == clsid) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void ReleaseAll() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

 private:
  std::vector<std::pair<com::ComPtr<Interface>, com::Guid>> entries_;
};

}  // namespace velmora::engine
