#pragma once
// The rows of a page's item list: each row of the QTreeWidget owns one item record, and the rows
// are found by the item's id (an account or check id, or a method's plug-in id). What the
// account, check and notification pages share; the record type and how its id is read are the
// page's.

#include <QTreeWidget>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::tessaly {

template <typename Record>
class ItemRows {
 public:
  struct Row {
    QTreeWidgetItem* item;
    Record record;
  };
  using IdOf = uint32_t (*)(const Record&);

  ItemRows(QTreeWidget& list, IdOf idOf) : list_(list), idOf_(idOf) {}

  // Appends a row at the end of the list.
  Row& Append(Record record) {
    rows_.push_back({new QTreeWidgetItem(&list_), std::move(record)});
    return rows_.back();
  }
  // The first row of the item with this id, or null.
  Row* Find(uint32_t id) {
    for (Row& row : rows_) {
      if (idOf_(row.record) == id) return &row;
    }
    return nullptr;
  }
  // Removes the first row of the id; false when there is none.
  bool Remove(uint32_t id) {
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
      if (idOf_(it->record) != id) continue;
      delete it->item;
      rows_.erase(it);
      return true;
    }
    return false;
  }
  // The selected row, or null without a selection.
  Row* Selected() {
    const QTreeWidgetItem* current = list_.currentItem();
    if (!current || !current->isSelected()) return nullptr;
    for (Row& row : rows_) {
      if (row.item == current) return &row;
    }
    return nullptr;
  }
  const Record* RecordOf(const QTreeWidgetItem* item) const {
    for (const Row& row : rows_) {
      if (row.item == item) return &row.record;
    }
    return nullptr;
  }
  void Clear() {
    rows_.clear();
    list_.clear();
  }
  // In list order.
  std::vector<Row>& All() { return rows_; }
  const std::vector<Row>& All() const { return rows_; }

 private:
  QTreeWidget& list_;
  IdOf idOf_;
  std::vector<Row> rows_;
};

}  // namespace velmora::tessaly
