#include "console/checks/check_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/widgets/form_dialog.h"
#include "plugins/view_common/typed_value.h"
#include "protocol/records/text_lengths.h"

namespace velmora::tessaly {

namespace {

records::ByteString StoredText(const QLineEdit& edit, int maxCharacters) {
  return records::ByteString::FromText(edit.text().left(maxCharacters).toStdString());
}

QString Shown(const records::ByteString& text) { return QString::fromStdString(text.CopyText().value_or("")); }

}  // namespace

CheckDialog::CheckDialog(const CheckKind& kind, CheckFields record, bool modify, QWidget* parent)
    : QDialog(parent), record_(std::move(record)) {
  setWindowTitle(kind.dialogTitle);
  setObjectName(kind.dialogName);
  const QString service = kind.service;
  QString groupTitle;
  switch (kind.form) {
    case CheckForm::kIcmp: groupTitle = "Ping parameters"; break;
    case CheckForm::kUrl: groupTitle = "URL Parameters"; break;
    case CheckForm::kGreeting: groupTitle = service + " parameters"; break;
  }
  auto* group = new QGroupBox(groupTitle, this);
  auto* form = new QFormLayout(group);
  switch (kind.form) {
    case CheckForm::kIcmp:
      target_ = AddEdit(*form, "Target:", "1002", false);
      number1_ = AddEdit(*form, "TTL [1 - 255]:", "1010", true);
      number2_ = AddEdit(*form, "Replay timeout (sec):", "1016", true);
      interval_ = AddEdit(*form, "Ping time interval [min]:", "1011", true);
      break;
    case CheckForm::kUrl: {
      target_ = AddEdit(*form, "URL:", "1002", false);
      auto* hint = new QLabel("Ex: http(s)://www.myhost.com/myPage.html", group);
      hint->setEnabled(false);
      form->addRow("", hint);
      authorization_ = new QComboBox(group);
      authorization_->setObjectName("1000");
      authorization_->addItems({"No Authorization Required", "Basic Authorization Required"});
      authorization_->setCurrentIndex(-1);
      form->addRow("Authorization:", authorization_);
      user_ = AddEdit(*form, "Username:", "1011", false);
      password_ = AddFormEdit(*form, "Password:", "1016", true);
      interval_ = AddEdit(*form, "Check time interval [min]:", "1010", true);
      break;
    }
    case CheckForm::kGreeting: {
      const auto port = std::get<records::GreetingCheckFields>(NewCheck(kind)).port;
      target_ = AddEdit(*form, service + " service address (Ex: 192.168.1.2):", "1002", false);
      number1_ = AddEdit(*form, QString("%1 service port (default %2):").arg(service).arg(port), "1010", true);
      number2_ = AddEdit(*form, "Replay timeout (sec):", "1016", true);
      interval_ = AddEdit(*form, "Check time interval [min]:", "1011", true);
      break;
    }
  }
  trigger_ = new QCheckBox("Use this event in a failover attempt.", group);
  trigger_->setObjectName("1003");
  paused_ = new QCheckBox("Pause request.", group);
  paused_->setObjectName("1006");
  form->addRow(trigger_);
  form->addRow(paused_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &CheckDialog::OnOk);
  setMinimumWidth(400);
  Fill(modify);
}

QLineEdit* CheckDialog::AddEdit(QFormLayout& form, const QString& label, const char* id, bool digits) {
  QLineEdit* edit = AddFormEdit(form, label, id);
  labels_.insert(edit, label);
  if (digits) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  return edit;
}

void CheckDialog::Fill(bool modify) {
  const records::CheckHeader& header = HeaderOf(record_);
  if (modify) {
    target_->setText(Shown(TargetOf(record_)));
    interval_->setText(QString::number(header.interval));
    trigger_->setChecked(header.failoverTrigger != 0);
    paused_->setChecked(header.paused != 0);
  }
  if (auto* icmp = std::get_if<records::IcmpCheckFields>(&record_)) {
    number1_->setText(QString::number(icmp->ttl));
    number2_->setText(QString::number(icmp->timeout));
  } else if (auto* greeting = std::get_if<records::GreetingCheckFields>(&record_)) {
    number1_->setText(QString::number(greeting->port));
    number2_->setText(QString::number(greeting->timeout));
  } else if (auto* http = std::get_if<records::HttpCheckFields>(&record_); http && modify) {
    user_->setText(Shown(http->user));
    password_->setText(Shown(http->password));
    authorization_->setCurrentIndex(http->authMode <= 1 ? static_cast<int>(http->authMode) : -1);
  }
}

std::optional<int64_t> CheckDialog::Number(QLineEdit* edit, view_common::NumberRange range) {
  return view_common::TypedNumber(*edit, labels_.value(edit), range, this);
}

void CheckDialog::OnOk() {
  // Every number is taken as typed or not at all: the first that its field cannot hold is named
  // (in the order the fields stand) and the dialog stays open. A blank interval would be 0.
  std::optional<int64_t> first, second;
  if (number1_) {
    first = Number(number1_, std::holds_alternative<records::IcmpCheckFields>(record_) ? kTtlRange : kPortRange);
    if (!first) return;
    second = Number(number2_, std::holds_alternative<records::IcmpCheckFields>(record_) ? kIcmpTimeoutRange
                                                                                        : kTimeoutRange);
    if (!second) return;
  }
  const auto interval = Number(interval_, kIntervalRange);
  if (!interval) return;
  records::CheckHeader& header = HeaderOf(record_);
  header.interval = static_cast<int32_t>(*interval);
  header.failoverTrigger = trigger_->isChecked() ? 1 : 0;
  header.paused = paused_->isChecked() ? 1 : 0;
  if (auto* icmp = std::get_if<records::IcmpCheckFields>(&record_)) {
    icmp->target = StoredText(*target_, records::kMaxHostText);
    icmp->ttl = static_cast<uint8_t>(*first);
    icmp->timeout = static_cast<uint8_t>(*second);
  } else if (auto* greeting = std::get_if<records::GreetingCheckFields>(&record_)) {
    greeting->host = StoredText(*target_, records::kMaxHostText);
    greeting->port = static_cast<uint16_t>(*first);
    greeting->timeout = static_cast<uint32_t>(*second);
  } else if (auto* http = std::get_if<records::HttpCheckFields>(&record_)) {
    http->url = StoredText(*target_, records::kMaxUrlText);
    http->user = StoredText(*user_, records::kMaxUrlText);
    http->password = StoredText(*password_, records::kMaxUrlText);
    http->authMode = static_cast<uint32_t>(std::max(authorization_->currentIndex(), 0));
  }
  accept();
}

}  // namespace velmora::tessaly
