#pragma once
// What the pages' report lists share: their column sets, the words for an item's status and
// the row colour of each status. A list is a QTreeWidget used as a flat report view.

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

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

enum class StatusOwner { kAccount, kCheck };

inline constexpr uint32_t kStatusPaused = 5;  // the console's own value for a paused check

// Makes `list` a flat, single-selection, full-row report list with the column set's columns,
// widths computed from `width` (the list's client width).
void CreateColumns(QTreeWidget& list, ColumnSet set, int width);
// The list's selected row; null without a selection.
QTreeWidgetItem* SelectedItem(const QTreeWidget& list);
// Column widths of a set for a client width.
std::vector<int> ColumnWidths(ColumnSet set, int width);

// "Unknown!", "OK!", "Error!", "Critical!" (1-4) and, for checks, "Paused!" (5); empty for any
// other value.
QString StatusWord(uint32_t status, StatusOwner owner);
// Sets the row's status column to the value's word and repaints it; a value without a word
// leaves the column as it was. False when nothing changed.
bool ShowStatus(QTreeWidgetItem& row, int column, uint32_t status, StatusOwner owner);
// The background of a row by its status: white, green, pink, red for 1-4; nothing (the list's
// default) for other values.
std::optional<QColor> StatusColour(uint32_t status);
// Paints every column of the row with the status's colour, or the list's default.
void ColourRow(QTreeWidgetItem& row, std::optional<QColor> colour);

}  // namespace velmora::tessaly
