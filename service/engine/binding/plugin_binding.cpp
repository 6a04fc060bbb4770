/*
 * Finds the COM class that implements a given plug-in id within one of three component lists, and
 * remembers the answer. ComponentListKey turns a list type into a registry path under the service
 * key. SearchPluginClass reads the program ids listed there, creates an object for each one that
 * resolves, using the interface that matches the list, and returns the first class whose object
 * reports the wanted id. FindPluginClass puts a process-wide memo in front of that search, keyed
 * by list and id, so later calls reuse results, GUID_NULL included.
 */
#include "service/engine/binding/plugin_binding.h"

#include <cstdint>
#include <string>
#include <utility>

#include "platform/product/product_info.h"
#include "platform/registry/registry_memo.h"
#include "plugins/common/component_list.h"

namespace velmora::engine {

namespace {

// Creates one object of the class and compares its id with the wanted one; creation failure means
// no match.
template <typename Interface>
bool ClassAnswers(const com::Guid& clsid, int32_t wanted) {
  com::ComPtr<Interface> object;
  if (com::FAILED(com::CreateInstance(clsid, object)) || !object) return false;
  int32_t id = 0;
  // A failing GetID counts as id 0, so such an object matches only when 0 is wanted.
  if (com::FAILED(object->GetID(&id))) id = 0;
  return id == wanted;
}

}  // namespace

std::string ComponentListKey(records::ListType list) {
  const std::string service = std::string(product::kServiceRegistryKey) + "\\";
  switch (list) {
    case records::ListType::kIpDetection: return service + std::string(plugins::kSourceKind);
    case records::ListType::kDdns: return service + std::string(plugins::kUpdateKind);
    case records::ListType::kNotification: return service + std::string(plugins::kNotificationKind);
    // Any other list type gives an empty path, which the search treats as no class.
    default: return {};
  }
}

namespace {

// The search itself: every listed class is created and asked for its id.
com::Guid SearchPluginClass(records::ListType list, int32_t id) {
  const std::string keyPath = ComponentListKey(list);
  if (keyPath.empty()) return com::GUID_NULL;
  // Classes are tried in list order, and the first whose object answers with the id wins.
  for (const std::string& progId : plugins::ReadComponentList(keyPath)) {
    com::Guid clsid;
    // Program ids that do not resolve to a class are skipped, not treated as an error.
    if (com::FAILED(com::CLSIDFromProgID(progId, &clsid))) continue;
    bool answers = false;
    switch (list) {
      case records::ListType::kIpDetection: answers = ClassAnswers<plugins::IIPSource>(clsid, id); break;
      case records::ListType::kDdns: answers = ClassAnswers<plugins::IIPUpdate>(clsid, id); break;
      // Only notification lists reach this branch, since other types left the function at the
      // empty key.
      default: answers = ClassAnswers<plugins::INotif>(clsid, id); break;
    }
    if (answers) return clsid;
  }
  return com::GUID_NULL;
}

}  // namespace

// Returns GUID_NULL when no listed class answers with the id; that outcome is memoised too, so the
// classes are not created again for the same key.
com::Guid FindPluginClass(records::ListType list, int32_t id) {
  // The classes found so far, per list and plug-in id (none found included).
  static registry::RegistryMemo<std::pair<records::ListType, int32_t>, com::Guid> found;
  const std::pair<records::ListType, int32_t> key{list, id};
  uint64_t count = 0;
  // The count filled in by Find is handed back to Keep below.
  if (auto kept = found.Find(key, count)) return *kept;
  // Searched without the memo's lock: the search creates plug-in objects.
  const com::Guid clsid = SearchPluginClass(list, id);
  found.Keep(key, clsid, count);
  return clsid;
}

}  // namespace velmora::engine
