/*
 * Implements the Qt table-model side that every item list shares. Column count, header titles and
 * alignments come from the column set fixed at construction. Each cell's text and a row's
 * background come from the Look that the derived model returns through LookAt. Rows and their
 * count belong to the derived model.
 */
#include "console/status/item_list_model.h"

#include <QBrush>

namespace velmora::tessaly {

ItemListModel::ItemListModel(ColumnSet set, QObject* parent) : QAbstractTableModel(parent), columns_(ColumnsOf(set)) {}

int ItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString ItemListModel::Text(int row, int column) const { return LookAt(row).texts.value(column); }

std::optional<QColor> ItemListModel::Background(int row) const { return LookAt(row).background; }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  // Bounds are checked before LookAt is reached, so an index past the rows gives an empty variant
  // and never indexes the derived model's rows.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole: return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
      return static_cast<int>(columns_[static_cast<size_t>(index.column())].alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
      const auto colour = Background(index.row());
      // Without a colour the role returns an empty variant, and the view paints its default
      // background.
      return colour ? QVariant(QBrush(*colour)) : QVariant();
    }
    default: return {};
  }
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const ListColumn& column = columns_[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) return QString::fromLatin1(column.title);
  if (role == Qt::TextAlignmentRole) return static_cast<int>(column.alignment | Qt::AlignVCenter);
  return {};
}

}  // namespace velmora::tessaly
