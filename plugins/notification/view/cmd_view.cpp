/*
 * Edits a list of entries that each bind an event to an application, a command line and a run-as
 * account. CreateFace builds the controls and an EventBindings helper whose add, delete and
 * row-click callbacks keep entries_ in step with the rows of its list, one entry per row at the
 * same index. account_ holds the account shown in the read-only field; it changes only through
 * SetAccount, which the dialog, a clicked row and loaded data all call. DataToFace turns a stored
 * record into entries, and DataFromFace writes entries_ back out as a settings Variant.
 */
#include "plugins/notification/view/cmd_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "plugins/common/plugin_ids.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_dialog.h"
#include "plugins/view_common/face_text.h"

namespace velmora::notification {

namespace {

// Entries have no count limit; a record past this size is refused rather than handed out.
const view_common::ViewDescription kDescription{
    "Run external application", plugins::kNotifierCommand, 1, 0, kICmdViewIid, 1 << 20};

// Copies the three account fields of an entry into a RunAsAccount.
RunAsAccount AccountOf(const CmdEntry& entry) { return {entry.user, entry.domain, entry.password}; }

}  // namespace

CmdView::CmdView() : PluginView(kDescription) {}

QWidget* CmdView::CreateFace() {
  auto* face = new QWidget;
  bindings_ = std::make_unique<EventBindings>(
      face, std::vector<EventBindings::Column>{{QStringLiteral("Event"), Qt::AlignLeft, 3, -25},
                                               {QStringLiteral("Application"), Qt::AlignHCenter, 3, 10},
                                               {QStringLiteral("Cmd. line"), Qt::AlignHCenter, 3, 15}});
  application_ = view_common::WithId(new QComboBox(face), "212");
  application_->setEditable(true);
  // The combo stays editable, but typed text is not added to the offered list; currentText() still
  // returns it.
  application_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* program : kOfferedApplications) application_->addItem(QString::fromLatin1(program));
  // No offered program is preselected, so the edit starts empty.
  application_->setCurrentIndex(-1);
  commandLine_ = view_common::WithId(new QLineEdit(face), "201");
  runUnder_ = view_common::WithId(new QLineEdit(face), "202");
  // Read-only because the account changes only through the Run... dialog.
  runUnder_->setReadOnly(true);
  auto* run = view_common::WithId(new QPushButton(QStringLiteral("Run..."), face), "213");

  auto* grid = new QGridLayout(face);
  int row = 0;
  // Puts the label in column 0 and the control in column 1; the control also spans column 2 unless
  // a trailing widget takes it, as the Run... button does on the last row.
  const auto addLabelled = [&](const char* label, QWidget* control, QWidget* trailing = nullptr) {
    auto* text = new QLabel(QString::fromLatin1(label), face);
    text->setBuddy(control);
    grid->addWidget(text, row, 0);
    grid->addWidget(control, row, 1, 1, trailing ? 1 : 2);
    if (trailing) grid->addWidget(trailing, row, 2);
    ++row;
  };
  addLabelled("Event:", bindings_->Events());
  addLabelled("App. to execute:", application_);
  addLabelled("Comand line:", commandLine_);
  addLabelled("Run under:", runUnder_, run);
  // row is 4 here, so the bindings' own controls start below the four labelled rows.
  bindings_->LayOutButtonsAndList(grid, row, 3);
  grid->setColumnStretch(1, 1);

  bindings_->onAdd = [this](int32_t event) { Add(event); };
  // Erasing the same index keeps entries_ aligned with the list rows.
  bindings_->onDeleted = [this](int index) { entries_.erase(entries_.begin() + index); };
  bindings_->onRowClicked = [this](int index) { RowClicked(index); };
  QObject::connect(run, &QPushButton::clicked, face, [this] { ChooseAccount(); });

  // A face made anew (its host dropped the old one) shows the entries kept so far.
  std::vector<CmdEntry> kept = std::move(entries_);
  // A moved-from vector has unspecified contents, so it is cleared before Append pushes to it
  // again.
  entries_.clear();
  for (CmdEntry& entry : kept) Append(std::move(entry));
  // Refills the new read-only field with the account kept from the old face.
  SetAccount(account_);
  return face;
}

void CmdView::Append(CmdEntry entry) {
  bindings_->AppendRow(entry.event,
                       {view_common::FaceText(entry.application), view_common::FaceText(entry.commandLine)});
  entries_.push_back(std::move(entry));
}

void CmdView::Add(int32_t event) {
  CmdEntry entry;
  entry.event = event;
  // The entry takes the typed or selected application, the command line and a copy of the current
  // account, so later account changes do not alter it.
  entry.application = view_common::RecordText(application_->currentText());
  entry.commandLine = view_common::EditText(commandLine_);
  entry.user = account_.user;
  entry.domain = account_.domain;
  entry.password = account_.password;
  Append(std::move(entry));
}

void CmdView::RowClicked(int row) {
  // row must be a valid index into entries_, which holds as long as rows and entries stay aligned.
  const CmdEntry& entry = entries_[static_cast<size_t>(row)];
  const QString application = view_common::FaceText(entry.application);
  if (application.isEmpty()) {
    application_->setCurrentIndex(-1);
    application_->setEditText(application);
  } else {
    // A name missing from the offered list is added first, so that it can be selected by index.
    if (application_->findText(application, Qt::MatchExactly) < 0) application_->addItem(application);
    application_->setCurrentIndex(application_->findText(application, Qt::MatchExactly));
  }
  view_common::SetEditText(commandLine_, entry.commandLine);
  SetAccount(AccountOf(entry));
}

void CmdView::SetAccount(RunAsAccount account) {
  account_ = std::move(account);
  runUnder_->setText(RunUnderText(account_));
  // Shows the start of the text when it is wider than the field.
  runUnder_->setCursorPosition(0);
}

void CmdView::ChooseAccount() {
  auto* dialog = new ImpersonateUserDialog(account_, Face());
  // The callback passed to OpenFaceDialog copies the account out of the dialog into account_ and
  // the field.
  view_common::OpenFaceDialog(dialog, [this, dialog] { SetAccount(dialog->Account()); });
}

bool CmdView::DataFromFace(plugins::Variant& out) {
  // The result is dropped; the call comes before entries_ is read.
  Face();
  out = plugins::SettingsToVariant(WriteCmdSettings(entries_));
  return true;
}

void CmdView::DataToFace(std::span<const uint8_t> record) {
  // Append needs bindings_, which only CreateFace makes, so Face() is called first.
  Face();
  for (CmdEntry& entry : ReadCmdSettings(record)) {
    // Each entry also becomes the current account, so after loading, account_ is that of the last
    // entry read, or unchanged if the record has none.
    SetAccount(AccountOf(entry));
    Append(std::move(entry));
  }
}

// Creates a CmdView as a COM object and returns the interface requested by iid through out.
com::HRESULT CreateCmdView(const com::Guid& iid, void** out) { return com::CreateComObject<CmdView>(iid, out); }

}  // namespace velmora::notification
