/*
 * Builds the Standby page: listen address and port, the list of monitored targets with their
 * connection state, two checkboxes, the production-interface combo and a checkable Start button.
 * record_ is the page's copy of the service's standby record; Add, Modify and Delete change only
 * record_ and the tree, and the service learns of them when Save sends the whole record.
 * ShowSettings rebuilds the tree from record_ and asks the service for each target's state, whose
 * answers are matched back to rows by name. shownCount_ counts these rebuilds so that Modify and
 * Delete, which run modal dialogs while answers keep arriving, can tell whether the row they hold
 * is still in the tree.
 */
#include "console/ha/standby_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/ha/production_interfaces.h"
#include "console/ha/target_config_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/status/service_note.h"
#include "console/status/status_list.h"
#include "plugins/view_common/typed_value.h"
#include "console/widgets/button_row.h"
#include "console/widgets/named_controls.h"
#include "console/widgets/modal_dialog.h"
#include "platform/persist/le_writer.h"
#include "plugins/view_common/ip_address_edit.h"
#include "plugins/view_common/message_box.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

// Column 0 also stores the target's connection: 1 connected, 0 otherwise; Failover reads it.
constexpr int kConnectedRole = Qt::UserRole;
constexpr const char* kPortLabel = "Port number:";

// A row's name as a 128-byte field holds it.
std::string RowName(const QTreeWidgetItem& row) {
  std::string name = row.text(0).toStdString();
  // 127 bytes leave room for the closing zero of a 128-byte field; a 200-byte name is compared by
  // its first 127 bytes.
  if (name.size() > 127) name.resize(127);
  return name;
}

// The name with a closing zero, as the target-state and failover requests carry it.
std::vector<uint8_t> NameData(const std::string& name) {
  std::vector<uint8_t> data(name.begin(), name.end());
  data.push_back(0);
  return data;
}

}  // namespace

StandbyPage::StandbyPage(ConsoleSheet& sheet) : sheet_(sheet) {
  setObjectName("StandbyPage");
  note_ = new ServiceNote(sheet, ServiceNote::Awaits::kSettings, this);
  address_ = new view_common::IpAddressEdit(this);
  address_->setObjectName("1030");
  port_ = new QLineEdit(this);
  port_->setObjectName("1002");
  // Digits only, of any length; the range is checked on Save.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), port_));
  targets_ = new QTreeWidget(this);
  targets_->setObjectName("1008");
  // Column 0 shows the target's name, column 1 its state.
  CreateColumns(*targets_, ColumnSet::kStandbyTargets);
  save_ = NamedButton(this, "Save", "1001");
  add_ = NamedButton(this, "Add", "1009");
  delete_ = NamedButton(this, "Delete", "1012");
  modify_ = NamedButton(this, "Modify", "1013");
  auto* failover = NamedButton(this, "Failover", "1014");
  updateDns_ = new QCheckBox("Update all DNS accounts after failover;", this);
  updateDns_->setObjectName("1003");
  listenAtStartup_ = new QCheckBox("Start listening at start-up;", this);
  listenAtStartup_->setObjectName("1006");
  interfaces_ = new QComboBox(this);
  interfaces_->setObjectName("1000");
  SetUpProductionInterfaces(*interfaces_);
  start_ = NamedButton(this, "Start", "1021");
  start_->setCheckable(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note_);
  auto* form = new QFormLayout;
  form->addRow("Listen on:", address_);
  form->addRow(kPortLabel, port_);
  layout->addLayout(form);
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(targets_, 1);
  auto* listButtons = new QVBoxLayout;
  for (QPushButton* button : {add_, delete_, modify_, failover}) listButtons->addWidget(button);
  listButtons->addStretch();
  listRow->addLayout(listButtons);
  layout->addLayout(listRow, 1);
  layout->addWidget(updateDns_);
  layout->addWidget(listenAtStartup_);
  auto* interfaceForm = new QFormLayout;
  interfaceForm->addRow("Production interface:", interfaces_);
  layout->addLayout(interfaceForm);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_);
  buttons->addStretch();
  buttons->addWidget(start_);
  layout->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, &StandbyPage::Save);
  connect(start_, &QPushButton::clicked, this, &StandbyPage::ToggleListen);
  connect(add_, &QPushButton::clicked, this, &StandbyPage::Add);
  connect(delete_, &QPushButton::clicked, this, &StandbyPage::Delete);
  connect(modify_, &QPushButton::clicked, this, &StandbyPage::Modify);
  connect(failover, &QPushButton::clicked, this, &StandbyPage::Failover);
  // Target list changes are marked through edits_.Changed, not watched.
  edits_.Watch({address_, port_, updateDns_, listenAtStartup_, interfaces_});
  sheet_.RegisterPage(kStandbyPage, this);
  // The page starts in its disconnected state.
  OnServiceDisconnected();
}

void StandbyPage::OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kHaMode:
      // The mode is only stored; Failover checks it.
      if (const auto mode = ha::ReadHaModeNotice(answer.Data())) haMode_ = *mode;
      return;
    case PageMessage::kStandbySettings:
      // A settings answer without data keeps the current record but still asks for the interface
      // list.
      if (answer.HasData()) {
        record_ = ha::ReadStandby(answer.Data());
        ShowSettings();
        note_->Arrived();
      }
      // The list is asked for after every settings answer, so the fill can preselect the interface
      // record_ names.
      ClearProductionInterfaces(*interfaces_, kWaitingForInterfaces);
      sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_GET_IFLIST_STANDBY));
      return;
    case PageMessage::kIflistStandby:
      FillProductionInterfaces(*interfaces_, answer.Data(), ha::FieldText(record_.interfaceMac));
      return;
    case PageMessage::kStandbyListenState:
      // ShowListenState ignores any value but the two listen states.
      if (const auto state = ReadU32Data(answer)) ShowListenState(*state);
      return;
    case PageMessage::kTargetState:
      ShowTargetState(answer);
      return;
    default:
      return;
  }
}

// The page as it is made: a fresh record without targets, not listening, no mode known (a
// fail-over waits for the next service's mode).
void StandbyPage::OnServiceDisconnected() {
  ClearProductionInterfaces(*interfaces_, kNotConnected);
  record_ = ha::StandbyFields{};
  ShowSettings();
  // Not listening: Save, Add and Delete are enabled.
  ShowListenState(ha::HA_NOT_LISTENING);
  haMode_ = -1;
}

void StandbyPage::ShowSettings() {
  address_->SetAddressOrBlank(record_.listenAddress);
  port_->setText(QString::number(record_.port));
  updateDns_->setChecked(record_.updateAllDns != 0);
  listenAtStartup_->setChecked(record_.listenAtStartup != 0);
  targets_->clear();
  // Incremented on every rebuild, including one caused by a settings answer arriving while a modal
  // dialog runs.
  ++shownCount_;
  for (const ha::MonitoredServer& target : record_.servers) {
    const std::string name = target.Name();
    // Each new row reads "Unknown" and counts as not connected until its target-state answer
    // arrives.
    auto* row = new QTreeWidgetItem(targets_, QStringList{QString::fromStdString(name), "Unknown"});
    row->setData(0, kConnectedRole, 0);
    // One state request per target; answers come back as kTargetState.
    sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_GET_TARGET_STATE, NameData(name)));
  }
  edits_.Saved();
}

void StandbyPage::ShowListenState(uint32_t state) {
  if (state != ha::HA_NOT_LISTENING && state != ha::HA_LISTENING) return;
  const bool listening = state == ha::HA_LISTENING;
  start_->setText(listening ? "Stop" : "Start");
  start_->setChecked(listening);
  // While listening, the list cannot be saved, added to or deleted from, and Modify reads "View".
  for (QPushButton* button : {save_, add_, delete_}) button->setEnabled(!listening);
  modify_->setText(listening ? "View" : "Modify");
}

void StandbyPage::ShowTargetState(const wire::ProtocolMessage& answer) {
  const auto notice = ha::ReadTargetStateNotice(answer.Data());
  if (!notice) return;
  // Only kTargetConnected counts as connected; any other value shows "Disconnected".
  const bool connected = notice->connected == ha::kTargetConnected;
  for (int i = 0; i < targets_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = targets_->topLevelItem(i);
    // The first row whose cut name equals the notice's name is updated; a name without a row
    // changes nothing.
    if (RowName(*row) != notice->name) continue;
    row->setData(0, kConnectedRole, connected ? 1 : 0);
    row->setText(1, connected ? "Connected" : "Disconnected");
    return;
  }
}

QTreeWidgetItem* StandbyPage::RowAfterModal(QTreeWidgetItem* row, uint64_t shownBefore,
                                            const std::string& name) const {
  // With no rebuild since shownBefore the held row is still in the tree; otherwise the tree was
  // cleared and the row is looked up again by name, giving null if it is gone.
  if (shownCount_ == shownBefore) return row;
  for (int i = 0; i < targets_->topLevelItemCount(); ++i) {
    if (RowName(*targets_->topLevelItem(i)) == name) return targets_->topLevelItem(i);
  }
  return nullptr;
}

ha::MonitoredServer* StandbyPage::FindTarget(const std::string& name) {
  for (ha::MonitoredServer& target : record_.servers) {
    // The first target with that name; duplicates after it are never found.
    if (target.NameIs(name)) return &target;
  }
  return nullptr;
}

void StandbyPage::Save() {
  if (!sheet_.ConnectedOrSaySo()) return;
  // A blank address means every address; a half-typed one is named, never taken for that.
  if (!view_common::AddressTypedWhole(*address_, "Listen on:", this)) return;
  // The port as typed, or the box that names it: the standby listens on no other.
  const auto port = view_common::TypedNumber(*port_, kPortLabel, plugins::kPortRange, this);
  if (!port) return;
  // A blank address is stored as 0.
  record_.listenAddress = address_->CompleteAddress().value_or(0);
  record_.port = static_cast<uint32_t>(*port);
  record_.updateAllDns = updateDns_->isChecked() ? 1 : 0;
  record_.listenAtStartup = listenAtStartup_->isChecked() ? 1 : 0;
  // Only an interface the administrator (or the saved settings) chose is stored.
  if (const auto mac = SelectedInterfaceMac(*interfaces_)) record_.interfaceMac = ha::MakeField<64>(*mac);
  persist::LeWriter writer;
  ha::WriteStandby(writer, record_);
  // The targets go out with the rest of the record; the service sees list edits only here.
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_SET_STANDBY, writer.Take()));
  edits_.Saved();
}

void StandbyPage::ToggleListen() {
  // The click has toggled the button.
  const bool listen = start_->isChecked();
  // The service's listen-state answer sets the final state through ShowListenState.
  start_->setText(listen ? "Stop" : "Start");
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_STANDBY_LISTEN,
                                    U32Data(listen ? ha::HA_LISTENING : ha::HA_NOT_LISTENING)));
}

void StandbyPage::Add() {
  // A new target starts from an empty MonitoredServer.
  TargetConfigDialog dialog(&sheet_, ha::MonitoredServer{}, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  // The target is appended only to record_; its row shows no state text and counts as not
  // connected until the next rebuild asks for its state.
  record_.servers.push_back(dialog.Target());
  edits_.Changed();
  auto* row = new QTreeWidgetItem(targets_, QStringList{QString::fromStdString(dialog.Target().Name())});
  row->setData(0, kConnectedRole, 0);
}

void StandbyPage::Modify() {
  QTreeWidgetItem* row = targets_->currentItem();
  if (SelectedRow(*targets_) < 0) return;
  const std::string oldName = RowName(*row);
  // Taken before the modal dialog so RowAfterModal can tell whether the tree was rebuilt
  // meanwhile.
  const uint64_t shownBefore = shownCount_;
  // Without a target of that name the dialog starts empty, and after OK the lookup below finds
  // none and nothing changes.
  const ha::MonitoredServer* found = FindTarget(oldName);
  TargetConfigDialog dialog(&sheet_, found ? *found : ha::MonitoredServer{}, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  // The dialog's loop kept delivering answers: the record may have been replaced meanwhile.
  ha::MonitoredServer* target = FindTarget(oldName);
  if (!target) return;
  *target = dialog.Target();
  edits_.Changed();
  // The row is renamed only if it is still in the tree.
  if (QTreeWidgetItem* shown = RowAfterModal(row, shownBefore, oldName)) {
    shown->setText(0, QString::fromStdString(target->Name()));
  }
}

void StandbyPage::Delete() {
  QTreeWidgetItem* row = targets_->currentItem();
  if (SelectedRow(*targets_) < 0) return;
  const std::string name = RowName(*row);
  const uint64_t shownBefore = shownCount_;
  // The confirmation is modal, so answers may rebuild the tree before it returns.
  if (!ConfirmDelete(this)) return;
  // Only the first target with that name is erased; if none matches, the record and tree stay as
  // they are.
  for (auto it = record_.servers.begin(); it != record_.servers.end(); ++it) {
    if (!it->NameIs(name)) continue;
    record_.servers.erase(it);
    edits_.Changed();
    // Removes the row still in the tree; deleting a null pointer does nothing.
    delete RowAfterModal(row, shownBefore, name);
    return;
  }
}

void StandbyPage::Failover() {
  QTreeWidgetItem* row = targets_->currentItem();
  if (SelectedRow(*targets_) < 0) return;
  // Failover goes ahead only when the mode is known to be standby; after a disconnect the mode is
  // -1 and the request is refused.
  if (haMode_ != static_cast<int32_t>(ha::HA_MODE_STANDBY)) {
    view_common::ShowMessageBox({this, "Please, select Standby (Reserve) status, first!", "Velmora",
                           view_common::BoxIcon::kInformation, view_common::BoxButtons::kOk});
    return;
  }
  const std::string name = RowName(*row);
  // A target not marked connected asks first, with No as the default.
  if (row->data(0, kConnectedRole).toInt() != 1) {
    view_common::BoxRequest ask{this, "Selected client is not connected! Continue?", "Velmora",
                          view_common::BoxIcon::kExclamation, view_common::BoxButtons::kYesNo};
    ask.defaultNo = true;
    if (view_common::ShowMessageBox(ask) != view_common::BoxAnswer::kYes) return;
  }
  // The request carries only the target's name; the page itself changes nothing.
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_FAILOVER, NameData(name)));
}

}  // namespace velmora::tessaly
