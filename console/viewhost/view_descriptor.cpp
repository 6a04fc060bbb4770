/*
 * Creates each view listed for a kind to read its descriptor, then filters those descriptors into
 * a dialog's combo. ReadViewDescriptors skips any listed view that cannot be created.
 * EnumerateViews calls it and decides, view by view, whether the combo offers it and which entry
 * starts selected.
 */
#include "console/viewhost/view_descriptor.h"

#include <QComboBox>

#include "plugins/view_common/view_activation.h"

namespace velmora::tessaly {

namespace {

// Maps a kind to the registry sub-key that lists its views; the empty string is reached only for a
// value outside the three enumerators.
const char* KindKey(ViewKind kind) {
  switch (kind) {
    case ViewKind::kSource: return "Source";
    case ViewKind::kUpdate: return "Update";
    case ViewKind::kNotification: return "Notification";
  }
  return "";
}

}  // namespace

std::vector<ViewDescriptor> ReadViewDescriptors(ViewKind kind) {
  std::vector<ViewDescriptor> descriptors;
  for (const std::string& progId : view_common::ListedViewProgIds(KindKey(kind))) {
    const com::ComPtr<plugins::IGView> view = view_common::CreateView(progId);
    if (!view) continue;
    ViewDescriptor descriptor;
    descriptor.progId = progId;
    com::BSTR name;
    view->GetDisplayName(&name);
    descriptor.displayName = QString::fromStdString(name);
    view->GetID(&descriptor.pluginId);
    view->NeedConfiguration(&descriptor.needConfiguration);
    // Only source views are asked for a time interval; descriptors of other kinds keep 0.
    if (kind == ViewKind::kSource) view->GetTimeInterval(&descriptor.timeInterval);
    descriptors.push_back(std::move(descriptor));
  }
  return descriptors;
}

std::vector<ViewDescriptor> EnumerateViews(ViewKind kind, QComboBox& combo, const EditedItem& item, bool modify,
                                           const std::function<bool(const QString&)>& listedByPage) {
  std::vector<ViewDescriptor> offered;
  int remembered = -1;
  for (ViewDescriptor& view : ReadViewDescriptors(kind)) {
    // A view is the item's own when the item holds settings and the ids match; the view's signed
    // id is compared as unsigned.
    const bool own = item.hasSettings && item.pluginId == static_cast<uint32_t>(view.pluginId);
    bool offer = true;
    if (kind != ViewKind::kUpdate) {
      // For example, in Add mode a view whose name listedByPage knows is skipped, and without
      // listedByPage every view passes; in Modify mode only the own view passes.
      offer = modify ? own : !(listedByPage && listedByPage(view.displayName));
    }
    if (!offer) continue;
    combo.addItem(view.displayName);
    if (own) remembered = combo.count() - 1;
    offered.push_back(std::move(view));
  }
  // The item's own view wins, else the first entry, else -1 when nothing was offered.
  combo.setCurrentIndex(remembered >= 0 ? remembered : (combo.count() > 0 ? 0 : -1));
  return offered;
}

}  // namespace velmora::tessaly
