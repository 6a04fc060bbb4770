/*
 * Builds a provider view's face row by row in a three-column grid: labels in column 0, controls in
 * column 1 (the only column that stretches), and buttons in column 2. row_ advances as each
 * control is placed, so the order of calls is the order on screen and of Tab. RadioLabel does not
 * place its button; it leaves it in pendingLabel_ for the next Edit to use as that edit's caption.
 * Radio buttons share group_ until a call asks for a new group, and the groups are children of the
 * face.
 */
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

namespace velmora::view_common {

namespace {

// The number of list rows that a host list's box is sized for.
constexpr int kListRowsShown = 5;

}  // namespace

FaceBuilder::FaceBuilder(QWidget* face, QWidget* area)
    : face_(face), area_(area ? area : face), grid_(new QGridLayout(area_)) {
  // Only the controls' column takes extra width; labels and buttons keep their own size.
  grid_->setColumnStretch(1, 1);
}

QButtonGroup* FaceBuilder::RadioGroup(bool newGroup) {
  // The first radio button of a face always creates a group, even without newGroup.
  if (newGroup || !group_) group_ = new QButtonGroup(face_);
  return group_;
}

QWidget* FaceBuilder::Label(const char* text, QWidget* buddy, const char* tip) {
  // The label is only created here, not placed; each caller puts it in a row.
  auto* label = new QLabel(QString::fromLatin1(text), area_);
  label->setBuddy(buddy);
  if (tip) {
    label->setToolTip(QString::fromUtf8(tip));
    // A tip needs a non-null buddy, because the buddy gets the same tooltip.
    buddy->setToolTip(QString::fromUtf8(tip));
  }
  return label;
}

QLineEdit* FaceBuilder::Edit(const char* label, const char* id, EditKind kind, const char* tip) {
  // Any pending radio label is taken and cleared so that it captions this one edit only; an
  // explicit label takes its place.
  QWidget* caption = pendingLabel_;
  pendingLabel_ = nullptr;
  auto* edit = WithId(new QLineEdit(area_), id);
  if (label) caption = Label(label, edit, tip);
  switch (kind) {
    case EditKind::Digits:
      // Typing accepts only digits; an empty text is still accepted.
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      break;
    case EditKind::Password: edit->setEchoMode(QLineEdit::Password); break;
    case EditKind::ReadOnly: edit->setReadOnly(true); break;
    case EditKind::Plain: break;
  }
  Row(caption, edit);
  return edit;
}

QCheckBox* FaceBuilder::Check(const char* text, const char* id, CheckText side) {
  auto* check = WithId(new QCheckBox(QString::fromLatin1(text), area_), id);
  if (side == CheckText::LeftOfBox) {
    // Right-to-left direction puts the text before the box; AlignAbsolute keeps AlignLeft meaning
    // the left edge despite that direction.
    check->setLayoutDirection(Qt::RightToLeft);
    grid_->addWidget(check, row_++, 0, 1, 3, Qt::AlignLeft | Qt::AlignAbsolute);
  } else {
    Row(nullptr, check);
  }
  return check;
}

QRadioButton* FaceBuilder::Radio(const char* text, const char* id, bool newGroup) {
  auto* radio = WithId(new QRadioButton(QString::fromLatin1(text), area_), id);
  RadioGroup(newGroup)->addButton(radio);
  Row(nullptr, radio);
  return radio;
}

QRadioButton* FaceBuilder::RadioLabel(const char* text, const char* id, bool newGroup) {
  auto* radio = WithId(new QRadioButton(QString::fromLatin1(text), area_), id);
  RadioGroup(newGroup)->addButton(radio);
  pendingLabel_ = radio;
  return radio;
}

std::unique_ptr<HostList> FaceBuilder::Hosts(const char* label, const HostListIds& ids, ListOrder order,
                                             ListBox listBox, const char* tip) {
  const bool across = listBox == ListBox::Across;
  // In the Across layout a plain caption is placed here; in the UnderEdit layout Label creates it
  // later, with its buddy and tips.
  QLabel* caption = across ? new QLabel(QString::fromLatin1(label), area_) : nullptr;
  auto* edit = WithId(new QLineEdit(area_), ids.edit);
  if (caption) {
    caption->setBuddy(edit);
    if (tip) {
      caption->setToolTip(QString::fromUtf8(tip));
      edit->setToolTip(QString::fromUtf8(tip));
    }
  }
  auto* add = WithId(new QPushButton(QStringLiteral("Add"), area_), ids.add);
  auto* remove = WithId(new QPushButton(QStringLiteral("Delete"), area_), ids.remove);
  auto* list = WithId(new QListWidget(area_), ids.list);
  if (across) {
    // Across uses a fixed height of five line spacings plus both frames and 4 pixels: a spacing of
    // 16 and a frame of 1 give 16*5+2+4 = 86.
    list->setFixedHeight(list->fontMetrics().lineSpacing() * kListRowsShown + 2 * list->frameWidth() + 4);
    grid_->addWidget(caption, row_, 0);
  } else {
    list->setMinimumHeight(list->fontMetrics().height() * kListRowsShown + 2 * list->frameWidth());
    grid_->addWidget(Label(label, edit, tip), row_, 0);
  }
  grid_->addWidget(edit, row_, 1);
  // The edit and Add share the first row; the list and Delete take the second row, with Delete at
  // its top.
  grid_->addWidget(add, row_++, 2);
  if (across) {
    // The Across list spans columns 0 and 1, under both the caption and the edit.
    grid_->addWidget(list, row_, 0, 1, 2);
  } else {
    grid_->addWidget(list, row_, 1);
  }
  grid_->addWidget(remove, row_++, 2, Qt::AlignTop);
  return std::make_unique<HostList>(edit, add, remove, list, order);
}

void FaceBuilder::Row(QWidget* label, QWidget* control) {
  if (label) {
    grid_->addWidget(label, row_, 0);
    grid_->addWidget(control, row_++, 1, 1, 2);
  } else {
    // Without a label, the control spans all three columns.
    grid_->addWidget(control, row_++, 0, 1, 3);
  }
}

// A stretch on the empty row after the last control takes the spare height, which keeps the
// controls at the top.
void FaceBuilder::Finish() { grid_->setRowStretch(row_, 1); }

}  // namespace velmora::view_common
