#include "console/ha/active_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/ha/production_interfaces.h"
#include "console/sheet/console_sheet.h"
#include "console/widgets/ip_address_edit.h"
#include "console/widgets/number_text.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace link;

constexpr const char* kWaitingForSettings = "Waiting for the service's settings...";

QCheckBox* AddCheck(QWidget* parent, QVBoxLayout& layout, const char* text, const char* id) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(id);
  layout.addWidget(box);
  return box;
}

}  // namespace

std::optional<int32_t> HaModeOf(const link::ProtocolMessage& answer) {
  const auto value = ReadU32Data(answer);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(static_cast<int8_t>(*value & 0xFF));
}

ActivePage::ActivePage(ConsoleSheet& sheet) : sheet_(sheet) {
  setObjectName("ActivePage");
  address_ = new IpAddressEdit(this);
  address_->setObjectName("1030");
  port_ = new QLineEdit(this);
  port_->setObjectName("1002");
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), port_));
  computerId_ = new QLineEdit(this);
  computerId_->setObjectName("1010");
  computerId_->setMaxLength(127);
  interfaces_ = new QComboBox(this);
  interfaces_->setObjectName("1000");
  ClearProductionInterfaces(*interfaces_);

  auto* layout = new QVBoxLayout(this);
  waiting_ = new QLabel(kWaitingForSettings, this);
  waiting_->setObjectName("WaitingNote");
  layout->addWidget(waiting_);
  auto* form = new QFormLayout;
  form->addRow("Connect to:", address_);
  form->addRow("Port number:", port_);
  layout->addLayout(form);
  shutdown_ = AddCheck(this, *layout, "Shut down system at failover;", "1003");
  connectAtStartup_ = AddCheck(this, *layout, "Connect at start-up;", "1006");
  useComputerName_ = AddCheck(this, *layout, "Use computer name as ID;", "1021");
  auto* identity = new QFormLayout;
  identity->addRow("Computer ID:", computerId_);
  identity->addRow("Production interface:", interfaces_);
  layout->addLayout(identity);
  layout->addStretch();

  save_ = new QPushButton("Save", this);
  save_->setObjectName("1001");
  connect_ = new QPushButton("Connect", this);
  connect_->setObjectName("1022");
  connect_->setCheckable(true);
  failback_ = new QPushButton("Failback", this);
  failback_->setObjectName("1009");
  failback_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_);
  buttons->addStretch();
  buttons->addWidget(connect_);
  buttons->addWidget(failback_);
  layout->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, &ActivePage::Save);
  connect(connect_, &QPushButton::clicked, this, &ActivePage::ToggleConnect);
  connect(failback_, &QPushButton::clicked, this, &ActivePage::Failback);
  sheet_.RegisterPage(kActivePage, this);
  ShowSettings();
}

void ActivePage::OnAnswer(PageMessage message, const link::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kHaMode:
      if (const auto mode = HaModeOf(answer)) haMode_ = *mode;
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
        record_ = monitor::ReadActive(answer.Data());
        ShowSettings();
        waiting_->hide();
      }
      ClearProductionInterfaces(*interfaces_);
      sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_GET_IFLIST_ACTIVE));
      return;
    case PageMessage::kIflistActive:
      FillProductionInterfaces(*interfaces_, answer.Data(), monitor::FieldText(record_.interfaceMac));
      return;
    default:
      return;
  }
}

void ActivePage::OnServiceDisconnected() {
  ClearProductionInterfaces(*interfaces_);
  record_ = monitor::ActiveFields{};
  ShowSettings();
  connect_->setText("Connect");
  connect_->setChecked(false);
  save_->setEnabled(true);
  waiting_->show();
}

void ActivePage::ShowSettings() {
  address_->SetAddress(record_.standbyAddress);
  port_->setText(QString::number(record_.standbyPort));
  shutdown_->setChecked(record_.shutdownAtFailover != 0);
  connectAtStartup_->setChecked(record_.connectAtStartup != 0);
  useComputerName_->setChecked(record_.useComputerName != 0);
  // An empty ID leaves what the edit holds.
  const std::string id = monitor::FieldText(record_.computerId);
  if (!id.empty()) computerId_->setText(QString::fromStdString(id));
}

void ActivePage::ShowLinkState() {
  if (linkState_ == 0) {
    connect_->setText("Connect");
    connect_->setChecked(false);
    save_->setEnabled(true);
  } else if (linkState_ == 1) {
    connect_->setText("Disconnect");
    connect_->setChecked(true);
    save_->setEnabled(false);
  }
}

void ActivePage::UpdateFailbackButton() { failback_->setEnabled(linkState_ == 1 && haMode_ == static_cast<int32_t>(monitor::HA_MODE_OFFLINE)); }

void ActivePage::Save() {
  // Each step keeps what it took, also when a later one stops the save.
  if (address_->IsBlank()) return;
  record_.standbyAddress = address_->Address();
  const int32_t port = SignedNumber(port_->text());
  if (port == 0) return;
  record_.standbyPort = static_cast<uint32_t>(port);
  record_.shutdownAtFailover = shutdown_->isChecked() ? 1 : 0;
  record_.connectAtStartup = connectAtStartup_->isChecked() ? 1 : 0;
  if (useComputerName_->isChecked()) {
    record_.useComputerName = 1;
    record_.computerId = {};
  } else {
    record_.useComputerName = 0;
    record_.computerId = monitor::MakeField<128>(computerId_->text().toStdString());
  }
  if (const auto mac = SelectedInterfaceMac(*interfaces_)) record_.interfaceMac = monitor::MakeField<64>(*mac);
  persist::LeWriter writer;
  monitor::WriteActive(writer, record_);
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_SET_ACTIVE, writer.Take()));
}

void ActivePage::ToggleConnect() {
  // The click has toggled the button; the link state the service reports sets its final text.
  const bool connectNow = connect_->isChecked();
  connect_->setText(connectNow ? "Disconect" : "Connect");
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_ACTIVE_LINK, U32Data(connectNow ? 1 : 0)));
}

void ActivePage::Failback() { sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_FAILBACK)); }

}  // namespace velmora::tessaly
