#pragma once
// A worker thread's cached plug-in objects (one per class) together with the rule that decides
// when an object gets its item's settings: when the item changed since its worker last saw it,
// and also whenever the object last served another item of the same class or is new. So two
// items of one plug-in class never run with each other's settings, and an object created again
// after a reset is always configured. The service's proxy counts as a setting of every item: an
// object configured with another proxy than the one set now is let go and made afresh, because a
// plug-in may keep a proxy once given (an empty text does not clear it), so only a new object is
// sure to run with the proxy as it is now, or with none.

#include <map>
#include <memory>
#include <string>

#include "plugins/common/settings_record.h"
#include "service/engine/binding/plugin_binding.h"
#include "service/engine/lists/item_entry.h"

namespace velmora::engine {

template <typename Interface, typename Record>
class ConfiguredPlugins {
 public:
  // The class's object, configured for the entry's item and `proxy`; null when the object cannot
  // be made.
  Interface* Get(const ItemEntry<Record>& entry, const std::string& proxy) {
    if (const auto found = configured_.find(entry.clsid); found != configured_.end() && found->second.proxy != proxy) {
      Reset(entry.clsid);
    }
    Interface* plugin = cache_.GetOrCreate(entry.clsid);
    if (!plugin || !entry.record) return plugin;
    Configured& last = configured_[entry.clsid];
    const bool sameItem =
        !last.item.expired() && !last.item.owner_before(entry.record) && !entry.record.owner_before(last.item);
    auto take = entry.record->TakeSettings(!sameItem);
    if (take.changed) {
      plugin->InitData();
      if (!proxy.empty()) plugin->SetProxy(proxy);
      if (take.settings) plugin->SetData(plugins::SettingsToVariant(std::move(*take.settings)));
      last = {entry.record, proxy};
    }
    return plugin;
  }

  // The class's object is told to forget its settings and is released.
  void Reset(const com::Guid& clsid) {
    if (Interface* plugin = cache_.Find(clsid)) {
      plugin->InitData();
      cache_.Remove(clsid);
    }
    configured_.erase(clsid);
  }

  // Releases the class's object, after a call that went wrong, so the next job starts afresh.
  void Drop(const com::Guid& clsid) {
    cache_.Remove(clsid);
    configured_.erase(clsid);
  }

  void ReleaseAll() {
    cache_.ReleaseAll();
    configured_.clear();
  }

 private:
  // What a class's object was last configured with.
  struct Configured {
    std::weak_ptr<Record> item;
    std::string proxy;
  };

  PluginInstanceCache<Interface> cache_;
  std::map<com::Guid, Configured> configured_;
};

}  // namespace velmora::engine
