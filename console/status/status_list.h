#pragma once
// What the pages' report lists share: their column sets, the words for an item's status and the
// row colour of each status. A list is a flat report view: single selection, whole rows.

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QTreeView;
class QTreeWidget;

namespace velmora::tessaly {

enum class ColumnSet {
  kIpDetection,          // "IP Detection Method Name", "Last IP"
  kDdnsAccounts,         // "Account name", "Account type", "Status"
  kChecks,               // "Destination", "Status"
  kCheckLink,            // "URL", "Status"
  kStandbyTargets,       // "Computer ID", "Status"
  kNotificationEvents,   // "Notification Events"
  kNotificationMethods,  // "Notification Method Name"
};

struct ListColumn {
  const char* title;
  Qt::Alignment alignment;
};

enum class StatusOwner { kAccount, kCheck };

// The console's own status of a paused check.
inline constexpr uint32_t kStatusPaused = 5;

std::vector<ListColumn> ColumnsOf(ColumnSet set);
// Column widths of a set for a client width.
std::vector<int> ColumnWidths(ColumnSet set, int width);

// Makes `view` a flat, single-selection, full-row report list whose columns take their widths
// from its client width when it is first shown.
void SetUpReportList(QTreeView& view, ColumnSet set);
// The same for a list that holds its own items, with the set's column titles.
void CreateColumns(QTreeWidget& list, ColumnSet set);
// The list's selected row; -1 without a selection.
int SelectedRow(const QTreeView& view);

// "Unknown!", "OK!", "Error!", "Critical!" (1-4) and, for checks, "Paused!" (5); empty for any
// other value.
QString StatusWord(uint32_t status, StatusOwner owner);
// The background of a row by its status: white, green, pink, red for 1-4; nothing (the list's
// default) for other values.
std::optional<QColor> StatusColour(uint32_t status);

}  // namespace velmora::tessaly
