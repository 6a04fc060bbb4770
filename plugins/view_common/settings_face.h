#pragma once
// Lays out a provider view's face from top to bottom, one control (with its label) per row in the
// order they are added (Tab follows the order they stand in): labels in a column of their own, a
// host-list group's "Add" beside its edit and "Delete" beside its list box, in one of the styles
// below.

#include <vector>

#include "plugins/view_common/host_list.h"
#include "plugins/view_common/provider_face.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QString;
class QWidget;

namespace velmora::view_common {

enum class ControlKind {
  Text,             // an edit
  DigitsText,       // an edit that takes only digits
  Number,           // an edit that takes only digits
  Check,            // a check box
  Choice,           // a radio button
  ChoiceLabel,      // a radio button that labels the edit after it
  EditableCombo,    // a drop-down with an edit field
  DropDownText,     // a drop-down list
  DropDownOptions,  // a drop-down list
  Hosts,            // a host-list group
};

enum class Echo { Shown, Hidden };

// How a face lays its controls out.
enum class FaceStyle {
  // Check boxes with their text right of the box; a host list's box across the label and edit
  // columns, five rows high.
  Plain,
  // Check boxes with their text left of the box; a host list's box under its edit; the face at
  // least the size of the update libraries' dialog template.
  Dialog,
  // Dialog, with the controls inside one group box.
  Framed,
};

// One control to lay out.
struct ControlSpec {
  ControlKind kind;
  const char* id;
  const char* label;          // an edit's, combo's or group's label; a button's text
  const char* tip = nullptr;  // the tooltip of the label and its control
  Echo echo = Echo::Shown;
  std::vector<const char*> rows{};
  const HostListIds* listIds = nullptr;
  ListOrder order = ListOrder::Caseless;
  const char* initialText = nullptr;  // what an edit holds when the face is made
  bool initiallyChecked = false;      // a radio button checked when the face is made
};

// The control made for a spec; `hosts` is owned by the caller.
struct BoundControl {
  QLineEdit* edit = nullptr;
  QAbstractButton* button = nullptr;
  QComboBox* combo = nullptr;
  HostList* hosts = nullptr;
};

class SettingsFace {
 public:
  explicit SettingsFace(FaceStyle style);
  // `newGroup`: a radio button that starts a group of its own (the next ones join it).
  BoundControl Add(const ControlSpec& spec, bool newGroup = false);
  // The face; what is left of its height stays below the controls.
  QWidget* Finish();

 private:
  FaceStyle style_;
  QWidget* face_;
  QWidget* area_;
  FaceBuilder builder_;
};

// Gives a face at least the size of the update libraries' dialog template, 196 by 148 dialog
// units of the face's font (a unit is a quarter of the average character width across, an
// eighth of the line height down).
void SetTemplateSize(QWidget* face);

// Chooses the first row of a drop-down that begins with `text`, ignoring case; none matching
// changes nothing.
void ChooseRowBeginningWith(QComboBox* combo, const QString& text);

}  // namespace velmora::view_common
