#include "console/ha/active_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/ha/production_interfaces.h"
#include "console/sheet/console_sheet.h"
#include "console/status/service_note.h"
#include "plugins/view_common/typed_value.h"
#include "console/widgets/named_controls.h"
#include "platform/persist/le_writer.h"
#include "plugins/view_common/ip_address_edit.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

constexpr const char* kPortLabel = "Port number:";

}  // namespace

ActivePage::ActivePage(ConsoleSheet& sheet) : sheet_(sheet) {
  setObjectName("ActivePage");
  note_ = new ServiceNote(sheet, ServiceNote::Awaits::kSettings, this);
  address_ = new view_common::IpAddressEdit(this);
  address_->setObjectName("1030");
  port_ = new QLineEdit(this);
  port_->setObjectName("1002");
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), port_));
  shutdown_ = NamedCheckBox(this, "Shut down system at failover;", "1003");
  connectAtStartup_ = NamedCheckBox(this, "Connect at start-up;", "1006");
  useComputerName_ = NamedCheckBox(this, "Use computer name as ID;", "1021");
  computerId_ = new QLineEdit(this);
  computerId_->setObjectName("1010");
  computerId_->setMaxLength(127);
  interfaces_ = new QComboBox(this);
  interfaces_->setObjectName("1000");
  SetUpProductionInterfaces(*interfaces_);
  save_ = NamedButton(this, "Save", "1001");
  connect_ = NamedButton(this, "Connect", "1022");
  connect_->setCheckable(true);
  failback_ = NamedButton(this, "Failback", "1009");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note_);
  // One form, so that the fields line up under each other.
  auto* form = new QFormLayout;
  form->addRow("Connect to:", address_);
  form->addRow(kPortLabel, port_);
  for (QCheckBox* box : {shutdown_, connectAtStartup_, useComputerName_}) form->addRow(box);
  form->addRow("Computer ID:", computerId_);
  form->addRow("Production interface:", interfaces_);
  layout->addLayout(form);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_);
  buttons->addStretch();
  buttons->addWidget(connect_);
  buttons->addWidget(failback_);
  layout->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, &ActivePage::Save);
  connect(connect_, &QPushButton::clicked, this, &ActivePage::ToggleConnect);
  connect(failback_, &QPushButton::clicked, this, &ActivePage::Failback);
  edits_.Watch({address_, port_, shutdown_, connectAtStartup_, useComputerName_, computerId_, interfaces_});
  sheet_.RegisterPage(kActivePage, this);
  OnServiceDisconnected();
}

void ActivePage::OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kHaMode:
      if (const auto mode = ha::ReadHaModeNotice(answer.Data())) haMode_ = *mode;
      UpdateFailbackButton();
      return;
    case PageMessage::kActiveLinkState:
      // Without its u32 the answer changes nothing.
      if (const auto state = ReadU32Data(answer)) {
        linkState_ = static_cast<int32_t>(*state);
        ShowLinkState();
        UpdateFailbackButton();
      }
      return;
    case PageMessage::kActiveSettings:
      if (answer.HasData()) {
        record_ = ha::ReadActive(answer.Data());
        ShowSettings();
        note_->Arrived();
      }
      ClearProductionInterfaces(*interfaces_, kWaitingForInterfaces);
      sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_GET_IFLIST_ACTIVE));
      return;
    case PageMessage::kIflistActive:
      FillProductionInterfaces(*interfaces_, answer.Data(), ha::FieldText(record_.interfaceMac));
      return;
    default:
      return;
  }
}

// The page as it is made: a fresh record, no link and no mode known, Failback disabled.
void ActivePage::OnServiceDisconnected() {
  ClearProductionInterfaces(*interfaces_, kNotConnected);
  record_ = ha::ActiveFields{};
  // Within a connection an empty ID leaves the edit as it is; the next service's must not find
  // this one's there (and Save store it).
  computerId_->clear();
  ShowSettings();
  connect_->setText("Connect");
  connect_->setChecked(false);
  save_->setEnabled(true);
  haMode_ = -1;
  linkState_ = -1;
  UpdateFailbackButton();
}

void ActivePage::ShowSettings() {
  address_->SetAddressOrBlank(record_.standbyAddress);
  port_->setText(QString::number(record_.standbyPort));
  shutdown_->setChecked(record_.shutdownAtFailover != 0);
  connectAtStartup_->setChecked(record_.connectAtStartup != 0);
  useComputerName_->setChecked(record_.useComputerName != 0);
  // An empty ID leaves what the edit holds.
  const std::string id = ha::FieldText(record_.computerId);
  if (!id.empty()) computerId_->setText(QString::fromStdString(id));
  edits_.Saved();
}

void ActivePage::ShowLinkState() {
  if (linkState_ == static_cast<int32_t>(ha::HA_LINK_DOWN)) {
    connect_->setText("Connect");
    connect_->setChecked(false);
    save_->setEnabled(true);
  } else if (linkState_ == static_cast<int32_t>(ha::HA_LINK_UP)) {
    connect_->setText("Disconnect");
    connect_->setChecked(true);
    save_->setEnabled(false);
  }
}

void ActivePage::UpdateFailbackButton() {
  failback_->setEnabled(linkState_ == static_cast<int32_t>(ha::HA_LINK_UP) &&
                        haMode_ == static_cast<int32_t>(ha::HA_MODE_OFFLINE));
}

void ActivePage::Save() {
  if (!sheet_.ConnectedOrSaySo()) return;
  // Each step keeps what it took, also when a later one stops the save. Without an address
  // nothing is sent and nothing said; a half-typed one is named.
  if (!view_common::AddressTypedWhole(*address_, "Connect to:", this)) return;
  const auto address = address_->CompleteAddress();
  if (!address) return;
  // The port as typed, or the box that names it: the active connects to no other.
  const auto port = view_common::TypedNumber(*port_, kPortLabel, plugins::kPortRange, this);
  if (!port) return;
  record_.standbyAddress = *address;
  record_.standbyPort = static_cast<uint32_t>(*port);
  record_.shutdownAtFailover = shutdown_->isChecked() ? 1 : 0;
  record_.connectAtStartup = connectAtStartup_->isChecked() ? 1 : 0;
  if (useComputerName_->isChecked()) {
    record_.useComputerName = 1;
    record_.computerId = {};
  } else {
    record_.useComputerName = 0;
    record_.computerId = ha::MakeField<128>(computerId_->text().toStdString());
  }
  // Only an interface the administrator (or the saved settings) chose is stored.
  if (const auto mac = SelectedInterfaceMac(*interfaces_)) record_.interfaceMac = ha::MakeField<64>(*mac);
  persist::LeWriter writer;
  ha::WriteActive(writer, record_);
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_SET_ACTIVE, writer.Take()));
  edits_.Saved();
}

void ActivePage::ToggleConnect() {
  // The click has toggled the button; the link state the service reports sets its final text.
  const bool connectNow = connect_->isChecked();
  connect_->setText(connectNow ? "Disconect" : "Connect");
  const uint32_t wanted = connectNow ? ha::HA_LINK_UP : ha::HA_LINK_DOWN;
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_ACTIVE_LINK, U32Data(wanted)));
}

void ActivePage::Failback() { sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_FAILBACK)); }

}  // namespace velmora::tessaly
