/*
 * Builds a settings face from control specs through one FaceBuilder, choosing by style whether the
 * controls stand on the face itself or inside a group box. The style also decides how check boxes
 * and host lists are laid out. Each Add returns the control it made so the caller can bind it to a
 * setting. Finish closes the layout and, for every style but Plain, sets a minimum template size.
 * Combo boxes are built here rather than by FaceBuilder and are placed through its Row.
 */
#include "plugins/view_common/settings_face.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "plugins/view_common/control_id.h"

namespace velmora::view_common {

namespace {

// Where the controls of a face stand: the face itself, or one group box filling it.
QWidget* ControlArea(QWidget* face, FaceStyle style) {
  // Any style other than Framed puts the controls straight on the face; Framed wraps them in a
  // group box that fills a column layout.
  if (style != FaceStyle::Framed) return face;
  auto* column = new QVBoxLayout(face);
  auto* area = new QGroupBox(face);
  column->addWidget(area);
  return area;
}

}  // namespace

SettingsFace::SettingsFace(FaceStyle style)
    : style_(style), face_(new QWidget), area_(ControlArea(face_, style)), builder_(face_, area_) {}

BoundControl SettingsFace::Add(const ControlSpec& spec, bool newGroup) {
  const bool plain = style_ == FaceStyle::Plain;
  BoundControl control;
  switch (spec.kind) {
    case ControlKind::Text:
    case ControlKind::DigitsText:
    case ControlKind::Number:
      control.edit = builder_.Edit(spec.label, spec.id,
                                   spec.kind == ControlKind::Text ? EditKind::Plain : EditKind::Digits, spec.tip);
      // Hidden echo applies on top of either edit kind, so a digits-only field can also be masked.
      if (spec.echo == Echo::Hidden) control.edit->setEchoMode(QLineEdit::Password);
      if (spec.initialText) control.edit->setText(QString::fromLatin1(spec.initialText));
      break;
    case ControlKind::Check:
      // Plain faces put a check box's text to the right of the box; other styles put it to the
      // left.
      control.button = builder_.Check(spec.label, spec.id, plain ? CheckText::RightOfBox : CheckText::LeftOfBox);
      break;
    case ControlKind::Choice:
    case ControlKind::ChoiceLabel:
      control.button = spec.kind == ControlKind::Choice ? builder_.Radio(spec.label, spec.id, newGroup)
                                                        : builder_.RadioLabel(spec.label, spec.id, newGroup);
      control.button->setChecked(spec.initiallyChecked);
      break;
    case ControlKind::EditableCombo:
    case ControlKind::DropDownText:
    case ControlKind::DropDownOptions:
      control.combo = WithId(new QComboBox(area_), spec.id);
      // Only EditableCombo accepts typed text; both drop-down kinds only offer their rows.
      control.combo->setEditable(spec.kind == ControlKind::EditableCombo);
      for (const char* row : spec.rows) control.combo->addItem(QString::fromLatin1(row));
      // An index of -1 leaves an empty selection, so the combo shows no row until one is set.
      control.combo->setCurrentIndex(-1);  // no row chosen when the face is made
      builder_.Row(spec.label ? builder_.Label(spec.label, control.combo, spec.tip) : nullptr, control.combo);
      break;
    case ControlKind::Hosts:
      control.hosts =
          builder_.Hosts(spec.label, *spec.listIds, spec.order, plain ? ListBox::Across : ListBox::UnderEdit, spec.tip)
              .release();
      break;
  }
  return control;
}

QWidget* SettingsFace::Finish() {
  builder_.Finish();
  // Plain faces keep their layout's own size; other styles get the fixed minimum, which GetOrgSize
  // then reports as the face's size.
  if (style_ != FaceStyle::Plain) SetTemplateSize(face_);
  return face_;
}

void SetTemplateSize(QWidget* face) {
  const QFontMetrics metrics = face->fontMetrics();
  // The width is 196 quarters of the average character width and the height is 148 eighths of the
  // line height: a width of 6 and a height of 16 give 294x296.
  face->setMinimumSize(196 * metrics.averageCharWidth() / 4, 148 * metrics.height() / 8);
}

void ChooseRowBeginningWith(QComboBox* combo, const QString& text) {
  for (int row = 0; row < combo->count(); ++row) {
    // The first row that begins with the text, ignoring case, is chosen; with no match the current
    // row is left unchanged.
    if (combo->itemText(row).startsWith(text, Qt::CaseInsensitive)) {
      combo->setCurrentIndex(row);
      return;
    }
  }
}

}  // namespace velmora::view_common
