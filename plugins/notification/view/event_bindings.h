#pragma once
// The part of the command and script notifiers' faces that binds event codes to what runs: the
// event combo (208) offering the shown event rows by name with their codes, "Add" (209),
// "Delete" (210) and the list (211), one row per binding with its event's name in the first
// column. The view keeps the bindings themselves, one per row in list order; this class keeps
// the controls and tells the view what the administrator did.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <Qt>

class QComboBox;
class QGridLayout;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace velmora::notification {

// The name an event code is shown by: that of the first shown event row with the code, empty
// when no shown row has it.
QString ShownEventName(int32_t event);

class EventBindings {
 public:
  // A list column; its width follows the list's client width w as w / widthDivisor + widthOffset.
  struct Column {
    QString title;
    Qt::Alignment alignment;
    int widthDivisor;
    int widthOffset;
  };

  // Creates the four controls on `face`; the first column is the event's.
  EventBindings(QWidget* face, const std::vector<Column>& columns);

  QComboBox* Events() const { return events_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  QTreeWidget* List() const { return list_; }

  // Lays "Add" and "Delete" out at the right of `row` and the list below them, taking the rest of
  // the height; both span `columns` columns.
  void LayOutButtonsAndList(QGridLayout* grid, int row, int columns) const;

  // The code of the event chosen in the combo; nullopt while none is chosen.
  std::optional<int32_t> ChosenEvent() const;

  // Appends a row: the event's name, then `texts` in the other columns.
  void AppendRow(int32_t event, const QStringList& texts);

  // "Add" with an event chosen: the view adds its binding for the event and appends its row.
  std::function<void(int32_t event)> onAdd;
  // "Delete" removed this row (the first selected one): the view drops its binding.
  std::function<void(int row)> onDeleted;
  // A click on this row, after its event was chosen in the combo.
  std::function<void(int row)> onRowClicked;

 private:
  void Delete();
  void RowClicked(int row);

  QComboBox* events_;
  QPushButton* add_;
  QPushButton* delete_;
  QTreeWidget* list_;
  std::vector<Qt::Alignment> alignments_;
};

}  // namespace velmora::notification
