#pragma once
// Lays out the face of a provider view from top to bottom: labelled edits, check boxes, radio
// buttons and host (or record id) lists, in the order they are added, which is also the tab
// order. Labels stand in a column of their own; a list's "Add" and "Delete" buttons beside it.

#include <memory>

#include "plugins/view_common/host_list.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace velmora::views {

enum class EditKind {
  Plain,
  Digits,    // accepts only digits when typed
  Password,  // hides its text
  ReadOnly,
};

class FaceBuilder {
 public:
  explicit FaceBuilder(QWidget* face);

  // An edit with its label; with a null label, beside the radio button added by RadioLabel.
  QLineEdit* Edit(const char* label, const char* id, EditKind kind = EditKind::Plain);
  QCheckBox* Check(const char* text, const char* id);
  // The radio buttons of one face form one group: checking one clears the others.
  QRadioButton* Radio(const char* text, const char* id);
  // A radio button that labels the edit added next.
  QRadioButton* RadioLabel(const char* text, const char* id);
  // The edit labelled `label`, "Add", "Delete" and the list below them.
  std::unique_ptr<HostList> Hosts(const char* label, const HostListIds& ids, ListOrder order);
  // A row of the caller's own: a label (or none) and a control.
  void Row(QWidget* label, QWidget* control);
  // Ends the face: what is left of its height stays below the controls.
  void Finish();

 private:
  QWidget* face_;
  QGridLayout* grid_;
  int row_ = 0;
  QWidget* pendingLabel_ = nullptr;
};

}  // namespace velmora::views
