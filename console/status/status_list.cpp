/*
 * Gives every report list its shared setup: a flat view with single, whole-row selection. A
 * one-shot event filter sizes the columns from the viewport width at the view's first Show event.
 * Titles, alignments and widths are chosen per column set. Status words come from the plug-ins'
 * update statuses, and the console's paused status is handled before that lookup.
 */
#include "console/status/status_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

#include "plugins/common/plugin_ids.h"

namespace velmora::tessaly {

namespace {

// Sizes the columns of a list from its client width when it is first shown, as the list's
// width is only known then.
class SizeOnFirstShow final : public QObject {
 public:
  SizeOnFirstShow(QTreeView& view, ColumnSet set) : QObject(&view), view_(view), set_(set) {
    view.installEventFilter(this);
  }

  // Returns false so the Show event still reaches the view. After one sizing the filter removes
  // itself and uses deleteLater, because it is still running inside the event's delivery.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &view_ && event->type() == QEvent::Show) {
      const std::vector<int> widths = ColumnWidths(set_, view_.viewport()->width());
      for (size_t i = 0; i < widths.size(); ++i) view_.setColumnWidth(static_cast<int>(i), widths[i]);
      view_.removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  QTreeView& view_;
  ColumnSet set_;
};

}  // namespace

void SetUpReportList(QTreeView& view, ColumnSet set) {
  view.setRootIsDecorated(false);
  view.setItemsExpandable(false);
  view.setUniformRowHeights(true);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setAllColumnsShowFocus(true);
  // The last column keeps its computed width and does not stretch to fill the view.
  view.header()->setStretchLastSection(false);
  new SizeOnFirstShow(view, set);
}

std::vector<ListColumn> ColumnsOf(ColumnSet set) {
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
  // Reached only for a value outside the listed members; the model then has no columns.
  return {};
}

std::vector<int> ColumnWidths(ColumnSet set, int width) {
  switch (set) {
    case ColumnSet::kDdnsAccounts:
      // Width 600 gives 250, 175 and 175. Integer division can drop a pixel or two: 601 gives the
      // same three widths.
      return {width / 3 + 50, width / 3 - 25, width / 3 - 25};
    case ColumnSet::kNotificationEvents:
    case ColumnSet::kNotificationMethods:
      return {width};
    default:
      // Width 600 gives 350 and 250.
      return {width / 2 + 50, width / 2 - 50};
  }
}

void CreateColumns(QTreeWidget& list, ColumnSet set) {
  SetUpReportList(list, set);
  const std::vector<ListColumn> columns = ColumnsOf(set);
  list.setColumnCount(static_cast<int>(columns.size()));
  // setHeaderItem takes ownership of this item.
  auto* header = new QTreeWidgetItem;
  for (size_t i = 0; i < columns.size(); ++i) {
    header->setText(static_cast<int>(i), columns[i].title);
    header->setTextAlignment(static_cast<int>(i), columns[i].alignment | Qt::AlignVCenter);
  }
  list.setHeaderItem(header);
}

int SelectedRow(const QTreeView& view) {
  const QModelIndex current = view.currentIndex();
  // A current index alone is not a selection: a focused row that is not selected gives -1.
  if (!current.isValid() || !view.selectionModel()->isSelected(current)) return -1;
  return current.row();
}

QString StatusWord(uint32_t status, StatusOwner owner) {
  // The paused value is tested first: 5 gives "Paused!" for a check and an empty word for an
  // account.
  if (status == kStatusPaused) return owner == StatusOwner::kCheck ? "Paused!" : QString();
  // Accounts and checks share the words of the update statuses.
  const std::string_view word = plugins::UpdateStatusWord(static_cast<int32_t>(status));
  return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

std::optional<QColor> StatusColour(uint32_t status) {
  switch (status) {
    case plugins::kStatusUnknown: return QColor(255, 255, 255);
    case plugins::kStatusOk: return QColor(0, 255, 0);
    case plugins::kStatusError: return QColor(255, 0, 175);
    case plugins::kStatusCritical: return QColor(255, 0, 0);
    default: return std::nullopt;
  }
}

}  // namespace velmora::tessaly
