#include "console/viewhost/view_descriptor.h"

#include <QComboBox>

#include "platform/com/activation.h"
#include "platform/product/product_info.h"
#include "platform/registry/registry.h"
#include "plugins/common/plugin_interfaces.h"

namespace velmora::tessaly {

namespace {

constexpr size_t kMaxProgIdLength = 127;

const char* KindKey(ViewKind kind) {
  switch (kind) {
    case ViewKind::kSource: return "Source";
    case ViewKind::kUpdate: return "Update";
    case ViewKind::kNotification: return "Notification";
  }
  return "";
}

}  // namespace

std::vector<std::string> ViewProgIds(ViewKind kind) {
  std::vector<std::string> progIds;
  registry::Key key;
  if (!registry::Key::Open(registry::HiveId::LocalMachine,
                           std::string(product::kConsoleRegistryKey) + "\\" + KindKey(kind), key)
           .ok()) {
    return progIds;
  }
  for (int n = 1;; ++n) {
    std::string progId;
    if (!key.GetString("component" + std::to_string(n), progId).ok() || progId.size() > kMaxProgIdLength) break;
    progIds.push_back(progId);
  }
  return progIds;
}

std::vector<ViewDescriptor> ReadViewDescriptors(ViewKind kind) {
  std::vector<ViewDescriptor> views;
  for (const std::string& progId : ViewProgIds(kind)) {
    ViewDescriptor view;
    view.progId = progId;
    com::ComPtr<plugins::IGView> object;
    if (com::FAILED(com::CLSIDFromProgID(progId, &view.clsid)) ||
        com::FAILED(com::CreateInstance(view.clsid, object)) || !object) {
      continue;
    }
    com::BSTR name;
    object->GetDisplayName(&name);
    view.displayName = QString::fromStdString(name);
    object->GetID(&view.pluginId);
    object->NeedConfiguration(&view.needConfiguration);
    if (kind == ViewKind::kSource) object->GetTimeInterval(&view.timeInterval);
    views.push_back(std::move(view));
  }
  return views;
}

std::vector<ViewDescriptor> EnumerateViews(ViewKind kind, QComboBox& combo, const EditedItem& item, bool modify,
                                           const std::function<bool(const QString&)>& listedByPage) {
  std::vector<ViewDescriptor> offered;
  int remembered = -1;
  for (ViewDescriptor& view : ReadViewDescriptors(kind)) {
    const bool own = item.hasSettings && item.pluginId == static_cast<uint32_t>(view.pluginId);
    bool offer = true;
    if (kind != ViewKind::kUpdate) {
      offer = modify ? own : !(listedByPage && listedByPage(view.displayName));
    }
    if (!offer) continue;
    combo.addItem(view.displayName);
    if (own) remembered = combo.count() - 1;
    offered.push_back(std::move(view));
  }
  combo.setCurrentIndex(remembered >= 0 ? remembered : (combo.count() > 0 ? 0 : -1));
  return offered;
}

}  // namespace velmora::tessaly
