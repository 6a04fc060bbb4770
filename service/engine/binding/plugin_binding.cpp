#include "service/engine/binding/plugin_binding.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/product/product_info.h"
#include "platform/registry/registry_changes.h"
#include "plugins/common/component_list.h"

namespace velmora::engine {

namespace {

template <typename Interface>
bool ClassAnswers(const com::Guid& clsid, int32_t wanted) {
  com::ComPtr<Interface> object;
  if (com::FAILED(com::CreateInstance(clsid, object)) || !object) return false;
  int32_t id = 0;
  if (com::FAILED(object->GetID(&id))) id = 0;
  return id == wanted;
}

}  // namespace

std::string ComponentListKey(int listType) {
  const std::string service = product::kServiceRegistryKey;
  switch (listType) {
    case kListIpDetection: return service + "\\Source";
    case kListDdns: return service + "\\Update";
    case kListNotification: return service + "\\Notification";
    default: return {};
  }
}

namespace {

// The search itself: every listed class is created and asked for its id.
com::Guid SearchPluginClass(int listType, int32_t id) {
  const std::string keyPath = ComponentListKey(listType);
  if (keyPath.empty()) return com::GUID_NULL;
  for (const std::string& progId : plugins::ReadComponentList(keyPath)) {
    com::Guid clsid;
    if (com::FAILED(com::CLSIDFromProgID(progId, &clsid))) continue;
    bool answers = false;
    switch (listType) {
      case kListIpDetection: answers = ClassAnswers<plugins::IIPSource>(clsid, id); break;
      case kListDdns: answers = ClassAnswers<plugins::IIPUpdate>(clsid, id); break;
      default: answers = ClassAnswers<plugins::INotif>(clsid, id); break;
    }
    if (answers) return clsid;
  }
  return com::GUID_NULL;
}

// The classes found so far, per list type and plug-in id (none found included), as the registry
// stood at `count`.
class FoundClasses {
 public:
  com::Guid Find(int listType, int32_t id) {
    const uint64_t count = registry::ChangeCount();
    const std::pair<int, int32_t> key{listType, id};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (count != count_) {
        found_.clear();
        count_ = count;
      }
      if (auto it = found_.find(key); it != found_.end()) return it->second;
    }
    // Searched without the lock: the search creates plug-in objects.
    const com::Guid clsid = SearchPluginClass(listType, id);
    std::lock_guard<std::mutex> lock(mutex_);
    if (count == count_) found_[key] = clsid;
    return clsid;
  }

 private:
  std::mutex mutex_;
  uint64_t count_ = 0;
  std::map<std::pair<int, int32_t>, com::Guid> found_;
};

}  // namespace

com::Guid FindPluginClass(int listType, int32_t id) {
  static FoundClasses found;
  return found.Find(listType, id);
}

}  // namespace velmora::engine
