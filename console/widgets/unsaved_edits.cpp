/*
 * Connects each watched control's change signal to Changed, which sets the flag Any reports until
 * Saved clears it; a control of none of the four types is not watched.
 */
#include "console/widgets/unsaved_edits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace velmora::tessaly {

void UnsavedEdits::Watch(std::initializer_list<QWidget*> controls) {
  for (QWidget* control : controls) {
    // textEdited, clicked and activated come only from the administrator's own action, not when
    // the page sets values; itemChanged also comes when the page changes an item.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      connect(edit, &QLineEdit::textEdited, this, &UnsavedEdits::Changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      connect(button, &QAbstractButton::clicked, this, &UnsavedEdits::Changed);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      connect(combo, &QComboBox::activated, this, &UnsavedEdits::Changed);
    } else if (auto* list = qobject_cast<QTreeWidget*>(control)) {
      connect(list, &QTreeWidget::itemChanged, this, &UnsavedEdits::Changed);
    }
  }
}

}  // namespace velmora::tessaly
