#pragma once
// Reading and choosing the rows of a page's report list as the administrator sees them: the
// texts and colours its model gives the view.

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QString>

namespace velmora::tessaly::testing {

inline int RowCount(const QAbstractItemView& view) { return view.model()->rowCount(); }

inline QString Cell(const QAbstractItemView& view, int row, int column) {
  return view.model()->index(row, column).data().toString();
}

// The row's background in a column; an invalid colour where the list's default shows.
inline QColor Background(const QAbstractItemView& view, int row, int column) {
  return view.model()->index(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
}

// The first row whose first column shows `name`, or -1.
inline int RowNamed(const QAbstractItemView& view, const QString& name) {
  for (int row = 0; row < RowCount(view); ++row) {
    if (Cell(view, row, 0) == name) return row;
  }
  return -1;
}

// Chooses a row as a click does.
inline void SelectRow(QAbstractItemView& view, int row) { view.setCurrentIndex(view.model()->index(row, 0)); }

}  // namespace velmora::tessaly::testing
