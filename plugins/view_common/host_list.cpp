/*
 * Keeps combo boxes and host-list groups filled and in order. The handlers that HostList connects
 * capture only the controls, and AddItem, Items, Read and Write work on the same list box.
 */
#include "plugins/view_common/host_list.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <algorithm>
#include <QListWidget>
#include <QPushButton>

#include "plugins/view_common/face_text.h"

namespace velmora::view_common {

// Walks back from the end past every row that compares greater. Example: rows "a","B","c" with
// text "b": "c" is greater, so the row is 2; "B" compares equal, so the walk stops and "b" goes
// after it.
int CaselessInsertRow(int count, const std::function<QString(int)>& textAt, const QString& text) {
  int row = count;
  while (row > 0 && textAt(row - 1).compare(text, Qt::CaseInsensitive) > 0) --row;
  return row;
}

void SetComboItems(QComboBox* combo, std::vector<ComboItem> items, ListOrder order) {
  if (order == ListOrder::Caseless) {
    // The sort is stable, so equal texts keep the order they came in.
    std::stable_sort(items.begin(), items.end(), [](const ComboItem& a, const ComboItem& b) {
      return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
  }
  QList<QStandardItem*> rows;
  rows.reserve(static_cast<qsizetype>(items.size()));
  for (ComboItem& item : items) {
    auto* row = new QStandardItem(std::move(item.text));
    row->setData(std::move(item.data), Qt::UserRole);
    rows.append(row);
  }
  // A new model filled at once: adding the items one by one to the combo's own model makes it
  // recompute its size for each, and a long list then freezes the window.
  auto* model = new QStandardItemModel(combo);
  model->appendColumn(rows);
  combo->setModel(model);  // deletes the model it had
  // Leaves no item chosen after the replacement.
  combo->setCurrentIndex(-1);
}

namespace {

// AsAdded appends; any other order uses the sorted position.
void InsertListItem(QListWidget* list, ListOrder order, const QString& text) {
  if (order == ListOrder::AsAdded) {
    list->addItem(text);
    return;
  }
  list->insertItem(CaselessInsertRow(list->count(), [list](int i) { return list->item(i)->text(); }, text), text);
}

}  // namespace

HostList::HostList(QLineEdit* edit, QPushButton* add, QPushButton* remove, QListWidget* list, ListOrder order)
    : list_(list), order_(order) {
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // The handlers hold the controls, not this object, so they stay sound whoever outlives whom.
  QObject::connect(list, &QListWidget::currentRowChanged, edit, [list, edit](int row) {
    // currentRowChanged gives -1 when no row is current, and that case must not index the list.
    if (row >= 0) edit->setText(list->item(row)->text());
  });
  QObject::connect(add, &QPushButton::clicked, list, [list, edit, order] {
    // The round trip through record bytes cuts the text to 255 bytes, as a record would. Only an
    // empty result is refused, so a text of spaces is still added.
    const QString text = FaceText(EditText(edit));
    if (text.isEmpty()) return;
    InsertListItem(list, order, text);
    edit->clear();
  });
  QObject::connect(remove, &QPushButton::clicked, list, [list] {
    const int row = list->currentRow();
    // An item is removed only when the current row is also selected. takeItem hands the item over,
    // so it is deleted here.
    if (row >= 0 && list->currentItem() && list->currentItem()->isSelected()) delete list->takeItem(row);
  });
}

// No length cut happens here; Items cuts each text when it reads them.
void HostList::AddItem(const std::string& text) { InsertListItem(list_, order_, FaceText(text)); }

std::vector<std::string> HostList::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < list_->count(); ++i) items.push_back(RecordText(list_->item(i)->text()));
  return items;
}

void HostList::Write(plugins::SettingsWriter& record, plugins::TextForm form) const { record.List(Items(), form); }

// If the record's list fails to read, nothing is added.
bool HostList::Read(plugins::SettingsReader& record, plugins::TextForm form) {
  std::vector<std::string> items;
  if (!record.List(items, form)) return false;
  for (const std::string& item : items) AddItem(item);
  return true;
}

}  // namespace velmora::view_common
