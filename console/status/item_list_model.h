#pragma once
// The rows of one page's item list as an item model that a report view shows. Each row owns its
// item's record and what its columns show (texts and a background colour). Rows are found by the
// item's id (an account or check id, or a method's plug-in id) through an index kept beside them,
// never by walking the list; several rows may share an id (the service may answer an add twice),
// and a lookup gives them in list order.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/status/status_list.h"

namespace velmora::tessaly {

// What Qt asks of every item list: its columns, and per row its texts and background.
class ItemListModel : public QAbstractTableModel {
 public:
  // What a row shows.
  struct Look {
    QStringList texts;
    std::optional<QColor> background;  // the list's default without one

    void SetText(int column, const QString& text) {
      while (texts.size() <= column) texts.append(QString());
      texts[column] = text;
    }
  };

  explicit ItemListModel(ColumnSet set, QObject* parent = nullptr);

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The text of a row's column; empty beyond the row's texts.
  QString Text(int row, int column) const;
  std::optional<QColor> Background(int row) const;

 protected:
  virtual const Look& LookAt(int row) const = 0;

 private:
  std::vector<ListColumn> columns_;
};

template <typename Record>
class RecordListModel final : public ItemListModel {
 public:
  using IdOf = uint32_t (*)(const Record&);
  struct Row {
    Record record;
    Look look;
  };

  RecordListModel(ColumnSet set, IdOf idOf, QObject* parent = nullptr) : ItemListModel(set, parent), idOf_(idOf) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  // Appends a row (its record and what it shows); its index.
  int Append(Row added) {
    const int row = static_cast<int>(rows_.size());
    const uint32_t id = idOf_(added.record);
    beginInsertRows({}, row, row);
    rows_.push_back(std::move(added));
    byId_[id].push_back(row);
    endInsertRows();
    return row;
  }
  // The rows of the item with this id, in list order.
  const std::vector<int>& RowsOf(uint32_t id) const {
    static const std::vector<int> none;
    const auto found = byId_.find(id);
    return found == byId_.end() ? none : found->second;
  }
  // The first row of the id, or -1.
  int FirstRowOf(uint32_t id) const {
    const std::vector<int>& rows = RowsOf(id);
    return rows.empty() ? -1 : rows.front();
  }
  // Removes the first row of the id; false when there is none.
  bool RemoveFirst(uint32_t id) {
    const int row = FirstRowOf(id);
    if (row < 0) return false;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    Reindex();
    endRemoveRows();
    return true;
  }
  void Clear() {
    beginResetModel();
    rows_.clear();
    byId_.clear();
    endResetModel();
  }

  size_t Count() const { return rows_.size(); }
  Row& At(int row) { return rows_[static_cast<size_t>(row)]; }
  const Row& At(int row) const { return rows_[static_cast<size_t>(row)]; }
  const std::vector<Row>& All() const { return rows_; }
  // A row's record was replaced in place: its id stays (rows are found by it).
  void Replace(int row, Record record) { At(row).record = std::move(record); }
  // The row's texts and background changed: the views redraw it.
  void Changed(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

 protected:
  const Look& LookAt(int row) const override { return At(row).look; }

 private:
  void Reindex() {
    byId_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) byId_[idOf_(rows_[i].record)].push_back(static_cast<int>(i));
  }

  IdOf idOf_;
  std::vector<Row> rows_;
  std::unordered_map<uint32_t, std::vector<int>> byId_;
};

}  // namespace velmora::tessaly
