#include "plugins/view_common/settings_face.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "plugins/view_common/control_id.h"

namespace velmora::views {

namespace {

constexpr int kListRowsShown = 5;

QLabel* Label(QWidget* parent, const ControlSpec& spec, QWidget* buddy) {
  auto* label = new QLabel(QString::fromLatin1(spec.label), parent);
  label->setBuddy(buddy);
  if (spec.tip) {
    label->setToolTip(QString::fromUtf8(spec.tip));
    buddy->setToolTip(QString::fromUtf8(spec.tip));
  }
  return label;
}

}  // namespace

SettingsFace::SettingsFace(bool framed) : face_(new QWidget) {
  area_ = face_;
  if (framed) {
    auto* column = new QVBoxLayout(face_);
    area_ = new QGroupBox(face_);
    column->addWidget(area_);
  }
  grid_ = new QGridLayout(area_);
  grid_->setColumnStretch(1, 1);
}

BoundControl SettingsFace::Add(const ControlSpec& spec, bool newGroup) {
  BoundControl control;
  switch (spec.kind) {
    case ControlKind::Text:
    case ControlKind::Number: {
      control.edit = WithId(new QLineEdit(area_), spec.id);
      if (spec.echo == Echo::Hidden) control.edit->setEchoMode(QLineEdit::Password);
      if (spec.kind == ControlKind::Number) {
        control.edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), control.edit));
      }
      grid_->addWidget(Label(area_, spec, control.edit), row_, 0);
      grid_->addWidget(control.edit, row_++, 1, 1, 2);
      break;
    }
    case ControlKind::Check: {
      auto* check = WithId(new QCheckBox(QString::fromLatin1(spec.label), area_), spec.id);
      check->setLayoutDirection(Qt::RightToLeft);  // the text left of the box
      grid_->addWidget(check, row_++, 0, 1, 3, Qt::AlignLeft | Qt::AlignAbsolute);
      control.button = check;
      break;
    }
    case ControlKind::Choice: {
      auto* radio = WithId(new QRadioButton(QString::fromLatin1(spec.label), area_), spec.id);
      if (newGroup || !group_) group_ = new QButtonGroup(face_);
      group_->addButton(radio);
      grid_->addWidget(radio, row_++, 0, 1, 3);
      control.button = radio;
      break;
    }
    case ControlKind::EditableCombo:
    case ControlKind::DropDownText:
    case ControlKind::DropDownOptions: {
      control.combo = WithId(new QComboBox(area_), spec.id);
      control.combo->setEditable(spec.kind == ControlKind::EditableCombo);
      for (const char* row : spec.rows) control.combo->addItem(QString::fromLatin1(row));
      control.combo->setCurrentIndex(-1);  // no row chosen when the face is made
      if (spec.label) {
        grid_->addWidget(Label(area_, spec, control.combo), row_, 0);
        grid_->addWidget(control.combo, row_++, 1, 1, 2);
      } else {
        grid_->addWidget(control.combo, row_++, 0, 1, 3);
      }
      break;
    }
    case ControlKind::Hosts: {
      const HostListIds& ids = *spec.listIds;
      auto* edit = WithId(new QLineEdit(area_), ids.edit);
      auto* add = WithId(new QPushButton(QStringLiteral("Add"), area_), ids.add);
      auto* remove = WithId(new QPushButton(QStringLiteral("Delete"), area_), ids.remove);
      auto* list = WithId(new QListWidget(area_), ids.list);
      list->setMinimumHeight(list->fontMetrics().height() * kListRowsShown + 2 * list->frameWidth());
      grid_->addWidget(Label(area_, spec, edit), row_, 0);
      grid_->addWidget(edit, row_, 1);
      grid_->addWidget(add, row_++, 2);
      grid_->addWidget(list, row_, 1);
      grid_->addWidget(remove, row_++, 2, Qt::AlignTop);
      control.hosts = new HostList(edit, add, remove, list, spec.order);
      break;
    }
  }
  return control;
}

QWidget* SettingsFace::Finish() {
  grid_->setRowStretch(row_, 1);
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
