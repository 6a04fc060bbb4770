/*
 * Walks a widget's layout tree depth first and collects the widgets that take Tab focus, in the
 * order they stand on screen; ChainTabs then links each to the next with QWidget::setTabOrder.
 * AddLayout chooses how to read a layout by its type (grid by cell, form by row and role, box by
 * direction, any other by index), and AddItem and AddLayout call each other so nested layouts and
 * containers are read in place.
 */
#include "plugins/view_common/tab_chain.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace velmora::view_common {

namespace {

// Declared ahead because AddItem and AddLayout recurse into each other.
void AddLayout(const QLayout& layout, std::vector<QWidget*>& out);

void AddItem(QLayoutItem* item, std::vector<QWidget*>& out) {
  if (!item) return;
  if (QWidget* widget = item->widget()) {
    // A separate window keeps its own tab chain, so neither it nor its controls join this one.
    if (widget->isWindow()) return;
    if (widget->focusPolicy() & Qt::TabFocus) out.push_back(widget);
    // A container that takes focus comes first, then its own controls right after it.
    if (const QLayout* own = widget->layout()) AddLayout(*own, out);
    return;
  }
  if (QLayout* inner = item->layout()) AddLayout(*inner, out);
}

void AddGrid(const QGridLayout& grid, std::vector<QWidget*>& out) {
  struct Cell {
    int row;
    int column;
    int index;
  };
  std::vector<Cell> cells;
  for (int i = 0; i < grid.count(); ++i) {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // Only the top-left cell is used; a widget spanning rows sorts at its first row.
    grid.getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
    cells.push_back({row, column, i});
  }
  // Stable, so items sharing a cell keep the order they were added in; cells added at (1,0),
  // (0,1), (0,0) come out (0,0), (0,1), (1,0).
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  for (const Cell& cell : cells) AddItem(grid.itemAt(cell.index), out);
}

void AddForm(const QFormLayout& form, std::vector<QWidget*>& out) {
  // A row lacking a role gives a null item, which AddItem skips; a spanning row yields only its
  // SpanningRole item.
  for (int row = 0; row < form.rowCount(); ++row) {
    for (const QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
      AddItem(form.itemAt(row, role), out);
  }
}

void AddLayout(const QLayout& layout, std::vector<QWidget*>& out) {
  if (const auto* grid = qobject_cast<const QGridLayout*>(&layout)) return AddGrid(*grid, out);
  if (const auto* form = qobject_cast<const QFormLayout*>(&layout)) return AddForm(*form, out);
  std::vector<QLayoutItem*> items;
  for (int i = 0; i < layout.count(); ++i) items.push_back(layout.itemAt(i));
  // In these directions item 0 stands rightmost or lowest, so reversing gives left-to-right,
  // top-to-bottom order.
  if (const auto* box = qobject_cast<const QBoxLayout*>(&layout);
      box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop)) {
    std::reverse(items.begin(), items.end());
  }
  for (QLayoutItem* item : items) AddItem(item, out);
}

}  // namespace

std::vector<QWidget*> ControlsInLayoutOrder(QWidget* root) {
  std::vector<QWidget*> controls;
  // A null root or one without a layout gives an empty list.
  if (root && root->layout()) AddLayout(*root->layout(), controls);
  return controls;
}

void ChainTabs(const std::vector<QWidget*>& widgets) {
  // Fewer than two widgets make no calls.
  for (size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

std::vector<QWidget*> ChainTabsInLayoutOrder(QWidget* root) {
  std::vector<QWidget*> controls = ControlsInLayoutOrder(root);
  ChainTabs(controls);
  return controls;
}

}  // namespace velmora::view_common
