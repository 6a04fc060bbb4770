#include "console/status/status_list.h"

#include <QBrush>
#include <QHeaderView>
#include <QTreeWidget>
#include <vector>

namespace velmora::tessaly {

namespace {

struct Column {
  const char* text;
  Qt::Alignment alignment;
};

std::vector<Column> ColumnsOf(ColumnSet set) {
  switch (set) {
    case ColumnSet::kIpDetection:
      return {{"IP Detection Method Name", Qt::AlignLeft}, {"Last IP", Qt::AlignHCenter}};
    case ColumnSet::kDdnsAccounts:
      return {{"Account name", Qt::AlignLeft}, {"Account type", Qt::AlignHCenter}, {"Status", Qt::AlignHCenter}};
    case ColumnSet::kChecks:
      return {{"Destination", Qt::AlignLeft}, {"Status", Qt::AlignHCenter}};
    case ColumnSet::kCheckLink:
      return {{"URL", Qt::AlignLeft}, {"Status", Qt::AlignHCenter}};
    case ColumnSet::kStandbyTargets:
      return {{"Computer ID", Qt::AlignLeft}, {"Status", Qt::AlignLeft}};
    case ColumnSet::kNotificationEvents:
      return {{"Notification Events", Qt::AlignLeft}};
    case ColumnSet::kNotificationMethods:
      return {{"Notification Method Name", Qt::AlignLeft}};
  }
  return {};
}

}  // namespace

QTreeWidgetItem* SelectedItem(const QTreeWidget& list) {
  QTreeWidgetItem* row = list.currentItem();
  return row && row->isSelected() ? row : nullptr;
}

std::vector<int> ColumnWidths(ColumnSet set, int width) {
  switch (set) {
    case ColumnSet::kDdnsAccounts:
      return {width / 3 + 50, width / 3 - 25, width / 3 - 25};
    case ColumnSet::kNotificationEvents:
    case ColumnSet::kNotificationMethods:
      return {width};
    default:
      return {width / 2 + 50, width / 2 - 50};
  }
}

void CreateColumns(QTreeWidget& list, ColumnSet set, int width) {
  const std::vector<Column> columns = ColumnsOf(set);
  const std::vector<int> widths = ColumnWidths(set, width);
  list.setRootIsDecorated(false);
  list.setItemsExpandable(false);
  list.setUniformRowHeights(true);
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setAllColumnsShowFocus(true);
  list.setColumnCount(static_cast<int>(columns.size()));
  auto* header = new QTreeWidgetItem;
  for (size_t i = 0; i < columns.size(); ++i) {
    header->setText(static_cast<int>(i), columns[i].text);
    header->setTextAlignment(static_cast<int>(i), columns[i].alignment | Qt::AlignVCenter);
  }
  list.setHeaderItem(header);
  list.header()->setStretchLastSection(false);
  for (size_t i = 0; i < widths.size(); ++i) list.setColumnWidth(static_cast<int>(i), widths[i]);
}

QString StatusWord(uint32_t status, StatusOwner owner) {
  switch (status) {
    case 1: return "Unknown!";
    case 2: return "OK!";
    case 3: return "Error!";
    case 4: return "Critical!";
    case kStatusPaused: return owner == StatusOwner::kCheck ? "Paused!" : QString();
    default: return {};
  }
}

bool ShowStatus(QTreeWidgetItem& row, int column, uint32_t status, StatusOwner owner) {
  const QString word = StatusWord(status, owner);
  if (word.isEmpty()) return false;
  row.setText(column, word);
  return true;
}

std::optional<QColor> StatusColour(uint32_t status) {
  switch (status) {
    case 1: return QColor(255, 255, 255);
    case 2: return QColor(0, 255, 0);
    case 3: return QColor(255, 0, 175);
    case 4: return QColor(255, 0, 0);
    default: return std::nullopt;
  }
}

void ColourRow(QTreeWidgetItem& row, std::optional<QColor> colour) {
  for (int column = 0; column < row.columnCount(); ++column) {
    row.setBackground(column, colour ? QBrush(*colour) : QBrush());
  }
}

}  // namespace velmora::tessaly
