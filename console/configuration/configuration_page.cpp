#include "console/configuration/configuration_page.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/configuration/log_file.h"
#include "console/configuration/proxy_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/widgets/modal_dialog.h"
#include "console/widgets/named_controls.h"
#include "console/widgets/number_text.h"
#include "plugins/view_common/message_box.h"
#include "plugins/view_common/typed_value.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

constexpr const char* kVersionDaysLabel = "Check every:";
constexpr const char* kLogLimitLabel = "Log file max size [bytes]:";
constexpr const char* kForcedDaysLabel = "Force updates every:";
constexpr const char* kRetryLimitLabel = "Stop re-enquire after";

QLineEdit* NumberEdit(QWidget* parent, const char* id) {
  auto* edit = new QLineEdit("0", parent);
  edit->setObjectName(id);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  return edit;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(id);
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

ConfigurationPage::ConfigurationPage(ConsoleSheet& sheet) : sheet_(sheet) {
  setObjectName("ConfigurationPage");
  auto* layout = new QVBoxLayout(this);

  auto* roleGrid = new QGridLayout;
  role_ = new QComboBox(this);
  role_->setObjectName("1000");
  role_->addItems({"Standalone", "Active (Production)", "Standby (Reserve)"});
  role_->setCurrentIndex(-1);
  setNow_ = NamedButton(this, "Set now!", "1033");
  status_ = new QLabel("Unknown status.", this);
  status_->setObjectName("1034");
  roleGrid->addWidget(new QLabel("Set computer as:", this), 0, 0);
  roleGrid->addWidget(role_, 0, 1);
  roleGrid->addWidget(setNow_, 0, 2);
  roleGrid->addWidget(new QLabel("Computer status:", this), 1, 0);
  roleGrid->addWidget(status_, 1, 1, 1, 2);
  roleGrid->setColumnStretch(1, 1);
  layout->addLayout(roleGrid);

  auto* version = new QGroupBox("Check for new version", this);
  auto* versionRow = new QHBoxLayout(version);
  versionDays_ = NumberEdit(version, "1002");
  auto* checkVersion = NamedButton(version, "Check version now!", "1004");
  versionRow->addWidget(new QLabel(kVersionDaysLabel, version));
  versionRow->addWidget(versionDays_);
  versionRow->addWidget(new QLabel("days;", version));
  versionRow->addStretch();
  versionRow->addWidget(checkVersion);
  layout->addWidget(version);

  auto* log = new QGroupBox("Remote log file", this);
  auto* logGrid = new QGridLayout(log);
  logLimit_ = NumberEdit(log, "1010");
  logSize_ = ReadOnlyEdit(log, "1011");
  logSize_->setText("0");
  auto* openLog = NamedButton(log, "Open log file", "1009");
  auto* purge = NamedButton(log, "Purge now!", "1012");
  logGrid->addWidget(new QLabel(kLogLimitLabel, log), 0, 0);
  logGrid->addWidget(logLimit_, 0, 1);
  logGrid->addWidget(openLog, 0, 2);
  logGrid->addWidget(new QLabel("Current size [bytes]:", log), 1, 0);
  logGrid->addWidget(logSize_, 1, 1);
  logGrid->addWidget(purge, 1, 2);
  layout->addWidget(log);

  auto* proxyGroup = new QGroupBox("Service proxy settings", this);
  auto* proxyRow = new QHBoxLayout(proxyGroup);
  proxy_ = ReadOnlyEdit(proxyGroup, "1013");
  auto* modify = NamedButton(proxyGroup, "Modify...", "1014");
  proxyRow->addWidget(new QLabel("Proxy Server:", proxyGroup));
  proxyRow->addWidget(proxy_, 1);
  proxyRow->addWidget(modify);
  layout->addWidget(proxyGroup);

  auto* updates = new QGridLayout;
  forcedDays_ = NumberEdit(this, "1016");
  forcedDays_->setAlignment(Qt::AlignRight);
  auto* forceNow = NamedButton(this, "Force now!", "1023");
  retryLimit_ = NumberEdit(this, "1017");
  updates->addWidget(new QLabel(kForcedDaysLabel, this), 0, 0);
  updates->addWidget(forcedDays_, 0, 1);
  updates->addWidget(new QLabel("days;", this), 0, 2);
  updates->addWidget(forceNow, 0, 3);
  updates->addWidget(new QLabel(kRetryLimitLabel, this), 1, 0);
  updates->addWidget(retryLimit_, 1, 1);
  updates->addWidget(new QLabel("consecutiv ERROR or UNDEF status;", this), 1, 2, 1, 2);
  updates->setColumnStretch(2, 1);
  layout->addLayout(updates);

  auto* saveRow = new QHBoxLayout;
  auto* save = NamedButton(this, "Save", "1001");
  saveRow->addStretch();
  saveRow->addWidget(save);
  layout->addLayout(saveRow);
  layout->addStretch();

  connect(setNow_, &QPushButton::clicked, this, &ConfigurationPage::ShowRoleMenu);
  connect(checkVersion, &QPushButton::clicked, this, [this] { Request(MSG_CHECK_VERSION); });
  connect(forceNow, &QPushButton::clicked, this, [this] { Request(MSG_DDNS_RUN_ALL); });
  connect(openLog, &QPushButton::clicked, this, [this] { Request(MSG_GET_LOG); });
  connect(purge, &QPushButton::clicked, this, [this] { Request(MSG_CLEAR_LOG); });
  connect(modify, &QPushButton::clicked, this, &ConfigurationPage::ModifyProxy);
  connect(save, &QPushButton::clicked, this, &ConfigurationPage::Save);

  edits_.Watch({versionDays_, logLimit_, forcedDays_, retryLimit_});
  sheet_.RegisterPage(kConfigurationPage, this);
}

void ConfigurationPage::Request(uint16_t code) { sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, code)); }

void ConfigurationPage::OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) {
  // The service's value replaces what the field held.
  const auto number = [&](QLineEdit* edit) {
    edit->setText(SignedText(ReadU32Data(answer).value_or(0)));
    if (edit != logSize_) edits_.Saved();
  };
  switch (message) {
    case PageMessage::kHaMode: {
      if (!answer.HasData()) return;
      // Each mode's words, and the role of the combo it shows (by the role's own mode).
      static const struct {
        ha::HaModeValue mode;
        const char* text;
        ha::HaModeValue role;
      } kModes[] = {{ha::HA_MODE_STANDALONE, "Standalone", ha::HA_MODE_STANDALONE},
                    {ha::HA_MODE_ACTIVE, "Active (Production)", ha::HA_MODE_ACTIVE},
                    {ha::HA_MODE_STANDBY, "Standby (Reserve)", ha::HA_MODE_STANDBY},
                    {ha::HA_MODE_OFFLINE, "Switched to offline", ha::HA_MODE_ACTIVE},
                    {ha::HA_MODE_TAKEN_OVER, "Switched to active", ha::HA_MODE_STANDBY}};
      const uint8_t mode = answer.Data()[0];
      for (const auto& known : kModes) {
        if (known.mode != mode) continue;
        status_->setText(known.text);
        role_->setCurrentIndex(static_cast<int>(known.role));
      }
      return;
    }
    case PageMessage::kVersionCheckDays: number(versionDays_); return;
    case PageMessage::kLogLimit: number(logLimit_); return;
    case PageMessage::kLogSize: number(logSize_); return;
    case PageMessage::kForcedUpdateDays: number(forcedDays_); return;
    case PageMessage::kRetryLimit: number(retryLimit_); return;
    case PageMessage::kServiceProxy: proxy_->setText(QString::fromStdString(DataText(answer))); return;
    case PageMessage::kLogText: ShowLog(answer); return;
    default: return;
  }
}

void ConfigurationPage::OnServiceDisconnected() {
  for (QLineEdit* edit : {versionDays_, logLimit_, logSize_, forcedDays_, retryLimit_}) edit->setText("0");
  proxy_->clear();
  edits_.Saved();
  status_->clear();
  role_->setCurrentIndex(-1);
}

void ConfigurationPage::ShowRoleMenu() {
  QMenu menu(this);
  QAction* set = menu.addAction("Set computer status");
  QAction* force = menu.addAction("Force computer status");
  QAction* chosen = menu.exec(setNow_->mapToGlobal(QPoint(0, setNow_->height())));
  if (chosen == set) SetRole(kSetComputerStatus);
  if (chosen == force) SetRole(kForceComputerStatus);
}

void ConfigurationPage::SetRole(int command) {
  const int index = role_->currentIndex();
  if (index < 0) return;
  std::vector<uint8_t> request = U32Data(static_cast<uint32_t>(index));
  const std::vector<uint8_t> force = U32Data(command == kForceComputerStatus ? 1 : 0);
  request.insert(request.end(), force.begin(), force.end());
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_SET_HA_MODE, std::move(request)));
}

void ConfigurationPage::Save() {
  if (!sheet_.ConnectedOrSaySo()) return;
  // Every number as typed, or nothing is sent: the first that its field cannot hold is named.
  struct Number {
    uint16_t code;
    QLineEdit* edit;
    const char* label;
    plugins::ValueRange range;
    int64_t value = 0;
  };
  Number numbers[] = {
      {MSG_SET_VERSION_CHECK_DAYS, versionDays_, kVersionDaysLabel, plugins::kDaysOrNeverRange},
      {MSG_SET_LOG_LIMIT, logLimit_, kLogLimitLabel, plugins::kLogLimitRange},
      {MSG_SET_FORCED_UPDATE_DAYS, forcedDays_, kForcedDaysLabel, plugins::kDaysOrNeverRange},
      {MSG_SET_RETRY_LIMIT, retryLimit_, kRetryLimitLabel, plugins::kRetryLimitRange},
  };
  for (Number& number : numbers) {
    const auto value = view_common::TypedNumber(*number.edit, number.label, number.range, this);
    if (!value) return;
    number.value = *value;
  }
  const auto send = [&](const Number& number) {
    sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, number.code, U32Data(static_cast<uint32_t>(number.value))));
  };
  send(numbers[0]);
  send(numbers[1]);
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_SET_PROXY, TextData(proxy_->text().toStdString())));
  send(numbers[2]);
  send(numbers[3]);
  edits_.Saved();
}

void ConfigurationPage::ModifyProxy() {
  ProxyDialog dialog(proxy_->text(), QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted || dialog.ProxyText() == proxy_->text()) return;
  proxy_->setText(dialog.ProxyText());
  edits_.Changed();
}

void ConfigurationPage::ShowLog(const wire::ProtocolMessage& answer) {
  if (!answer.HasData()) return;
  const QString path = LogFilePath();
  if (!WriteLogFile(path, answer.Data()) || OpenLogFile(path)) return;
  // Without a program for text files the log is still there to read.
  view_common::ShowMessageBox({this,
                               QString("No program is set up to open text files. The log was saved as %1.").arg(path),
                               "Open log file", view_common::BoxIcon::kInformation, view_common::BoxButtons::kOk});
}

}  // namespace velmora::tessaly
