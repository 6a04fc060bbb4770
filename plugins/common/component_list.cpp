#include "plugins/common/component_list.h"

#include "platform/registry/registry.h"

namespace velmora::plugins {

std::vector<std::string> ReadComponentList(std::string_view keyPath) {
  std::vector<std::string> progIds;
  registry::Key key;
  if (!registry::Key::Open(registry::HiveId::LocalMachine, keyPath, key).ok()) return progIds;
  for (int n = 1;; ++n) {
    std::string progId;
    // A value must fit a 128-byte buffer with its terminating zero.
    if (!key.GetString("component" + std::to_string(n), progId).ok() || progId.size() > 127) break;
    progIds.push_back(std::move(progId));
  }
  return progIds;
}

}  // namespace velmora::plugins
