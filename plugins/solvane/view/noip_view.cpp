/*
 * Builds No-IP's settings face by hand rather than from facts, because it needs two lists fed from
 * one edit. CreateFace creates the controls and keeps pointers to them in members. Its signal
 * connections route list choices back into the edit and the Add and Delete buttons into the
 * methods below. Add and Delete act on whichever list ChosenList returns. DataFromFace and
 * DataToFace move an NoIpSettings record between the face and the record bytes, each calling
 * Face() before touching the member pointers, which stay null until CreateFace has run.
 */
#include "plugins/solvane/view/noip_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/view/solvane_views.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/settings_face.h"

namespace velmora::solvane {

namespace {

// Two lists of up to 255-byte entries need the larger record.
const view_common::ViewDescription kDescription{"NO-IP", plugins::kNoIP, 1, 0, kINoIPIid, 2048};

// The minimum height is five text lines plus the top and bottom frame. For example, a font 16
// pixels high and a 1-pixel frame give 16 × 5 + 2 = 82 pixels.
constexpr int kListRowsShown = 5;

// Reads the rows top to bottom, so the record keeps the list's order. Each row's text goes through
// RecordText.
std::vector<std::string> Entries(const QListWidget* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(view_common::RecordText(list->item(i)->text()));
  return entries;
}

QListWidget* EntryList(const char* id, QWidget* face) {
  auto* list = view_common::WithId(new QListWidget(face), id);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // This is a minimum height only; the layout can still make the list taller.
  list->setMinimumHeight(list->fontMetrics().height() * kListRowsShown + 2 * list->frameWidth());
  return list;
}

}  // namespace

NoIpView::NoIpView() : PluginView(kDescription) {}

QWidget* NoIpView::CreateFace() {
  auto* face = new QWidget;
  auto* grid = new QGridLayout(face);
  // Column 1 takes all spare width, so the edit, the lists and the username and password edits
  // grow while the labels and buttons keep their size.
  grid->setColumnStretch(1, 1);

  hostChoice_ = view_common::WithId(new QRadioButton(QStringLiteral("Hostname;"), face), "207");
  groupChoice_ = view_common::WithId(new QRadioButton(QStringLiteral("Group;"), face), "208");
  auto* choice = new QButtonGroup(face);
  choice->addButton(hostChoice_);
  choice->addButton(groupChoice_);
  // "Hostname;" starts checked, so Add has a list before the user clicks either button. The tests
  // check this on a new face.
  hostChoice_->setChecked(true);
  auto* choices = new QHBoxLayout;
  choices->addWidget(hostChoice_);
  choices->addWidget(groupChoice_);
  choices->addStretch(1);
  // The radio row spans all three columns. The edit and the lists below use columns 0 and 1, and
  // column 2 holds the Add and Delete buttons.
  grid->addLayout(choices, 0, 0, 1, 3);

  entry_ = view_common::WithId(new QLineEdit(face), "201");
  auto* add = view_common::WithId(new QPushButton(QStringLiteral("Add"), face), "211");
  auto* remove = view_common::WithId(new QPushButton(QStringLiteral("Delete"), face), "212");
  grid->addWidget(entry_, 1, 0, 1, 2);
  grid->addWidget(add, 1, 2);
  hosts_ = EntryList("209", face);
  groups_ = EntryList("210", face);
  auto* lists = new QHBoxLayout;
  lists->addWidget(hosts_);
  lists->addWidget(groups_);
  grid->addLayout(lists, 2, 0, 1, 2);
  grid->addWidget(remove, 2, 2, Qt::AlignTop);

  auto* userLabel = new QLabel(QStringLiteral("Username:"), face);
  user_ = view_common::WithId(new QLineEdit(face), "202");
  userLabel->setBuddy(user_);
  auto* passwordLabel = new QLabel(QStringLiteral("Password:"), face);
  password_ = view_common::WithId(new QLineEdit(face), "203");
  password_->setEchoMode(QLineEdit::Password);
  passwordLabel->setBuddy(password_);
  grid->addWidget(userLabel, 3, 0);
  grid->addWidget(user_, 3, 1, 1, 2);
  grid->addWidget(passwordLabel, 4, 0);
  grid->addWidget(password_, 4, 1, 1, 2);
  // Row 5 takes the leftover height, which keeps rows 0 to 4 packed at the top.
  grid->setRowStretch(5, 1);
  view_common::SetTemplateSize(face);

  // The face is the context object, so these connections end when the face is destroyed. A row of
  // -1 means the list has no current row, for example after its current item was removed, and
  // there is then nothing to copy.
  QObject::connect(hosts_, &QListWidget::currentRowChanged, face, [this](int row) {
    if (row < 0) return;
    entry_->setText(hosts_->item(row)->text());
    hostChoice_->setChecked(true);
  });
  QObject::connect(groups_, &QListWidget::currentRowChanged, face, [this](int row) {
    if (row < 0) return;
    entry_->setText(groups_->item(row)->text());
    groupChoice_->setChecked(true);
  });
  // The buttons only call Add and Delete, which decide for themselves which list they act on.
  QObject::connect(add, &QPushButton::clicked, face, [this] { Add(); });
  QObject::connect(remove, &QPushButton::clicked, face, [this] { Delete(); });
  return face;
}

QListWidget* NoIpView::ChosenList() const {
  if (hostChoice_->isChecked()) return hosts_;
  if (groupChoice_->isChecked()) return groups_;
  return nullptr;
}

// An empty edit adds nothing and leaves the edit as it is. The same text added twice gives two
// rows. The edit is cleared after every non-empty Add.
void NoIpView::Add() {
  const QString text = view_common::FaceText(view_common::EditText(entry_));
  if (text.isEmpty()) return;
  if (QListWidget* list = ChosenList()) list->addItem(text);
  entry_->clear();
}

// Nothing is removed unless the chosen list has a current row whose item is also selected.
// takeItem hands the item back to the caller, which is why it is deleted here.
void NoIpView::Delete() {
  QListWidget* list = ChosenList();
  if (!list) return;
  const int row = list->currentRow();
  if (row >= 0 && list->currentItem()->isSelected()) delete list->takeItem(row);
}

// Always returns true. The hosts and groups keep their rows' order, and an empty list gives an
// empty vector.
bool NoIpView::DataFromFace(plugins::Variant& out) {
  Face();
  NoIpSettings s;
  s.hosts = Entries(hosts_);
  s.groups = Entries(groups_);
  s.user = view_common::EditText(user_);
  s.password = view_common::EditText(password_);
  out = plugins::SettingsToVariant(plugins::WriteSettingsRecord(std::move(s)));
  return true;
}

// An unreadable record returns early and leaves the face untouched. Rows from the record are
// appended after whatever rows the lists already hold.
void NoIpView::DataToFace(std::span<const uint8_t> record) {
  Face();
  const auto s = plugins::ReadSettingsRecord<NoIpSettings>(record);
  if (!s) return;
  for (const std::string& host : s->hosts) hosts_->addItem(view_common::FaceText(host));
  for (const std::string& group : s->groups) groups_->addItem(view_common::FaceText(group));
  view_common::SetEditText(user_, s->user);
  view_common::SetEditText(password_, s->password);
}

// Registered in the view module's kClasses as the class behind "NoIP".
com::HRESULT CreateNoIPView(const com::Guid& iid, void** out) { return com::CreateComObject<NoIpView>(iid, out); }

}  // namespace velmora::solvane
