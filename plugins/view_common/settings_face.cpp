#include "plugins/view_common/settings_face.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "plugins/view_common/control_id.h"

namespace velmora::views {

namespace {

// Where the controls of a face stand: the face itself, or one group box filling it.
QWidget* ControlArea(QWidget* face, bool framed) {
  if (!framed) return face;
  auto* column = new QVBoxLayout(face);
  auto* area = new QGroupBox(face);
  column->addWidget(area);
  return area;
}

}  // namespace

SettingsFace::SettingsFace(bool framed)
    : face_(new QWidget), area_(ControlArea(face_, framed)), builder_(face_, area_) {}

BoundControl SettingsFace::Add(const ControlSpec& spec, bool newGroup) {
  BoundControl control;
  switch (spec.kind) {
    case ControlKind::Text:
    case ControlKind::Number:
      control.edit =
          builder_.Edit(spec.label, spec.id, spec.kind == ControlKind::Number ? EditKind::Digits : EditKind::Plain, spec.tip);
      if (spec.echo == Echo::Hidden) control.edit->setEchoMode(QLineEdit::Password);
      break;
    case ControlKind::Check: control.button = builder_.Check(spec.label, spec.id, CheckText::LeftOfBox); break;
    case ControlKind::Choice: control.button = builder_.Radio(spec.label, spec.id, newGroup); break;
    case ControlKind::EditableCombo:
    case ControlKind::DropDownText:
    case ControlKind::DropDownOptions:
      control.combo = WithId(new QComboBox(area_), spec.id);
      control.combo->setEditable(spec.kind == ControlKind::EditableCombo);
      for (const char* row : spec.rows) control.combo->addItem(QString::fromLatin1(row));
      control.combo->setCurrentIndex(-1);  // no row chosen when the face is made
      builder_.Row(spec.label ? builder_.Label(spec.label, control.combo, spec.tip) : nullptr, control.combo);
      break;
    case ControlKind::Hosts:
      control.hosts = builder_.Hosts(spec.label, *spec.listIds, spec.order, ListBox::UnderEdit, spec.tip).release();
      break;
  }
  return control;
}

QWidget* SettingsFace::Finish() {
  builder_.Finish();
  SetTemplateSize(face_);
  return face_;
}

void SetTemplateSize(QWidget* face) {
  const QFontMetrics metrics = face->fontMetrics();
  face->setMinimumSize(196 * metrics.averageCharWidth() / 4, 148 * metrics.height() / 8);
}

void ChooseRowBeginningWith(QComboBox* combo, const QString& text) {
  for (int row = 0; row < combo->count(); ++row) {
    if (combo->itemText(row).startsWith(text, Qt::CaseInsensitive)) {
      combo->setCurrentIndex(row);
      return;
    }
  }
}

}  // namespace velmora::views
