#pragma once
// The plug-in views that the console offers for an item kind. The installation lists their
// ProgIDs as values component1, component2, ... of the sub-keys Source, Update and Notification
// under the console's key in the machine registry; the console creates each view once to read
// its name, id and needs, and fills a dialog's plug-in combo from that.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


class QComboBox;

namespace velmora::tessaly {

enum class ViewKind { kSource, kUpdate, kNotification };

struct ViewDescriptor {
  std::string progId;
  QString displayName;
  int16_t needConfiguration = 0;
  int32_t pluginId = 0;
  int32_t timeInterval = 0;  // seconds; source views only
};

// One descriptor per listed view that can be created, in list order.
std::vector<ViewDescriptor> ReadViewDescriptors(ViewKind kind);

// The item a dialog edits, as far as the choice of views goes.
struct EditedItem {
  bool hasSettings = false;
  uint32_t pluginId = 0;
};

// Fills `combo` with the views on offer and returns their descriptors in combo order. Modify
// mode offers only the item's own view (when it holds settings); Add mode offers the views whose
// display name `listedByPage` does not know (all, without it). Update views are all offered.
// Selects the item's own view, else the first.
std::vector<ViewDescriptor> EnumerateViews(ViewKind kind, QComboBox& combo, const EditedItem& item, bool modify,
                                           const std::function<bool(const QString&)>& listedByPage);

}  // namespace velmora::tessaly
