/*
 * Turns a widget tree into lines of text that tests can compare. ShownState walks every descendant
 * of an area and skips anything nested inside a list view or combo box, or named in `skipped`. It
 * writes one line for each line edit, label, button, combo or item view, giving its class, object
 * name, content and any disabled or hidden flag. ShownBySheet runs ShownState on each tab page
 * under a bracketed tab title, then on a newly built version dialog, and TextsShown searches the
 * resulting lines for given texts.
 */
#include "console/tests/shown_state.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "console/sheet/console_sheet.h"
#include "console/sheet/version_dialog.h"

namespace velmora::tessaly::testing {

namespace {

// Part of a control that shows its own insides (a list's header, a combo's pop-up and edit).
bool InsideAControl(const QWidget& widget, const QWidget& area) {
  // The walk stops at `area` without testing it, so when the area is itself a list or combo, its
  // own children are still reported.
  for (const QWidget* up = widget.parentWidget(); up && up != &area; up = up->parentWidget()) {
    if (qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QComboBox*>(up)) return true;
  }
  return false;
}

// Only top-level rows are read, because each index is made with no parent, so a tree model's child
// rows do not appear. Cells are joined by " | " and rows by " / ", and any cell with a check state
// gets " [x]" or " [ ]".
QString Rows(const QAbstractItemModel& model) {
  QStringList rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) {
      const QModelIndex index = model.index(row, column);
      QString cell = index.data().toString();
      if (const QVariant check = index.data(Qt::CheckStateRole); check.isValid()) {
        cell += check.toInt() == Qt::Checked ? " [x]" : " [ ]";
      }
      cells << cell;
    }
    rows << cells.join(" | ");
  }
  return rows.join(" / ");
}

}  // namespace

QStringList ShownState(const QWidget& area, const QStringList& skipped) {
  QStringList lines;
  for (const QWidget* widget : area.findChildren<QWidget*>()) {
    // Skipping matches object names, so one entry in `skipped` drops every widget that carries
    // that name.
    if (InsideAControl(*widget, area) || skipped.contains(widget->objectName())) continue;
    QString line = QString(widget->metaObject()->className()) + " " + widget->objectName() + ": ";
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      line += "\"" + edit->text() + "\"";
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      line += "\"" + label->text() + "\"";
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      line += "\"" + button->text() + "\"" + (button->isChecked() ? " checked" : "");
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
      QStringList items;
      // Each item is written as its text, "=", then its item data as a string, so two combos with
      // the same texts but different data give different lines.
      for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i) + "=" + combo->itemData(i).toString();
      line += "[" + items.join(", ") + "] chosen " + QString::number(combo->currentIndex()) + " \"" +
              combo->placeholderText() + "\"";
    } else if (const auto* list = qobject_cast<const QAbstractItemView*>(widget)) {
      line += list->model() ? Rows(*list->model()) : QString();
    } else {
      // Because of this, widgets of other kinds add no line even when they are disabled or hidden.
      continue;  // frames, groups and stacks show what their controls show
    }
    if (!widget->isEnabled()) line += " disabled";
    // isHidden is true only for a widget hidden by its own call, so a control on a tab page that
    // is not showing is not marked hidden.
    if (widget->isHidden()) line += " hidden";
    lines << line;
  }
  return lines;
}

QStringList ShownBySheet(ConsoleSheet& sheet, const QStringList& skipped) {
  QStringList lines;
  for (int i = 0; i < sheet.Tabs().count(); ++i) {
    const QWidget* page = sheet.Tabs().widget(i);
    if (skipped.contains(page->objectName())) continue;
    lines << "[" + sheet.Tabs().tabText(i) + "]";
    lines << ShownState(*page, skipped);
  }
  // The version dialog is built here from the sheet's version info and never shown, so its lines
  // reflect what it holds right after construction.
  VersionDialog version(sheet.VersionInfo());
  lines << "[Version]" << ShownState(version, skipped);
  return lines;
}

QStringList TextsShown(const QStringList& lines, const QStringList& texts) {
  QStringList found;
  for (const QString& text : texts) {
    for (const QString& line : lines) {
      // One entry is made for each matching text and line pair, so a text found in three lines
      // gives three entries, and an empty result means none was found.
      if (line.contains(text)) found << text + " in " + line;
    }
  }
  return found;
}

}  // namespace velmora::tessaly::testing
