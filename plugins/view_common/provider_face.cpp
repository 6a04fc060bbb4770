#include "plugins/view_common/provider_face.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "plugins/view_common/control_id.h"

namespace velmora::views {

namespace {

constexpr int kListRowsShown = 5;

QButtonGroup* RadioGroup(QWidget* face) {
  auto* group = face->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
  return group ? group : new QButtonGroup(face);
}

}  // namespace

FaceBuilder::FaceBuilder(QWidget* face) : face_(face), grid_(new QGridLayout(face)) {
  grid_->setColumnStretch(1, 1);
}

QLineEdit* FaceBuilder::Edit(const char* label, const char* id, EditKind kind) {
  QWidget* caption = pendingLabel_;
  pendingLabel_ = nullptr;
  auto* edit = WithId(new QLineEdit(face_), id);
  if (label) {
    auto* text = new QLabel(QString::fromLatin1(label), face_);
    text->setBuddy(edit);
    caption = text;
  }
  switch (kind) {
    case EditKind::Digits:
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      break;
    case EditKind::Password: edit->setEchoMode(QLineEdit::Password); break;
    case EditKind::ReadOnly: edit->setReadOnly(true); break;
    case EditKind::Plain: break;
  }
  Row(caption, edit);
  return edit;
}

QCheckBox* FaceBuilder::Check(const char* text, const char* id) {
  auto* check = WithId(new QCheckBox(QString::fromLatin1(text), face_), id);
  Row(nullptr, check);
  return check;
}

QRadioButton* FaceBuilder::Radio(const char* text, const char* id) {
  auto* radio = WithId(new QRadioButton(QString::fromLatin1(text), face_), id);
  RadioGroup(face_)->addButton(radio);
  Row(nullptr, radio);
  return radio;
}

QRadioButton* FaceBuilder::RadioLabel(const char* text, const char* id) {
  auto* radio = WithId(new QRadioButton(QString::fromLatin1(text), face_), id);
  RadioGroup(face_)->addButton(radio);
  pendingLabel_ = radio;
  return radio;
}

std::unique_ptr<HostList> FaceBuilder::Hosts(const char* label, const HostListIds& ids, ListOrder order) {
  auto* caption = new QLabel(QString::fromLatin1(label), face_);
  auto* edit = WithId(new QLineEdit(face_), ids.edit);
  caption->setBuddy(edit);
  auto* add = WithId(new QPushButton(QStringLiteral("Add"), face_), ids.add);
  auto* remove = WithId(new QPushButton(QStringLiteral("Delete"), face_), ids.remove);
  auto* list = WithId(new QListWidget(face_), ids.list);
  list->setFixedHeight(list->fontMetrics().lineSpacing() * kListRowsShown + 2 * list->frameWidth() + 4);
  grid_->addWidget(caption, row_, 0);
  grid_->addWidget(edit, row_, 1);
  grid_->addWidget(add, row_++, 2);
  grid_->addWidget(list, row_, 0, 1, 2);
  grid_->addWidget(remove, row_++, 2, Qt::AlignTop);
  return std::make_unique<HostList>(edit, add, remove, list, order);
}

void FaceBuilder::Row(QWidget* label, QWidget* control) {
  if (label) {
    grid_->addWidget(label, row_, 0);
    grid_->addWidget(control, row_++, 1, 1, 2);
  } else {
    grid_->addWidget(control, row_++, 0, 1, 3);
  }
}

void FaceBuilder::Finish() { grid_->setRowStretch(row_, 1); }

}  // namespace velmora::views
