#pragma once
// Lays out the face of a provider view from top to bottom: labelled edits, check boxes, radio
// buttons and host (or record id) lists, in the order they are added (Tab follows the order they
// stand in). Labels stand in a column of their own; a list's "Add" and "Delete" buttons beside it.

#include <memory>

#include "plugins/view_common/host_list.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace velmora::view_common {

enum class EditKind {
  Plain,
  Digits,    // accepts only digits when typed
  Password,  // hides its text
  ReadOnly,
};

// Where a check box's text stands.
enum class CheckText { RightOfBox, LeftOfBox };

// Where a host list's list box stands: across the label and edit columns, a fixed five rows
// high; or under the edit only, at least five rows high.
enum class ListBox { Across, UnderEdit };

class FaceBuilder {
 public:
  // The controls stand in `area` (the face itself when null); their radio groups belong to `face`.
  explicit FaceBuilder(QWidget* face, QWidget* area = nullptr);

  // An edit with its label; with a null label, beside the radio button added by RadioLabel. A
  // `tip` is the tooltip of the label and the edit.
  QLineEdit* Edit(const char* label, const char* id, EditKind kind = EditKind::Plain, const char* tip = nullptr);
  QCheckBox* Check(const char* text, const char* id, CheckText side = CheckText::RightOfBox);
  // The radio buttons form one group (checking one clears the others) until one starts a new group.
  QRadioButton* Radio(const char* text, const char* id, bool newGroup = false);
  // A radio button that labels the edit added next.
  QRadioButton* RadioLabel(const char* text, const char* id, bool newGroup = false);
  // The edit labelled `label`, "Add", "Delete" and the list below them.
  std::unique_ptr<HostList> Hosts(const char* label, const HostListIds& ids, ListOrder order,
                                  ListBox listBox = ListBox::Across, const char* tip = nullptr);
  // A label of `text` for `buddy`, with the tooltip `tip` on both when there is one.
  QWidget* Label(const char* text, QWidget* buddy, const char* tip = nullptr);
  // A row of the caller's own: a label (or none) and a control.
  void Row(QWidget* label, QWidget* control);
  // Ends the face: what is left of its height stays below the controls.
  void Finish();

 private:
  QButtonGroup* RadioGroup(bool newGroup);

  QWidget* face_;
  QWidget* area_;
  QGridLayout* grid_;
  QButtonGroup* group_ = nullptr;
  int row_ = 0;
  QWidget* pendingLabel_ = nullptr;
};

}  // namespace velmora::view_common
