/*
 * Builds the e-mail notifier's face and moves its settings between the controls and the stored
 * record. FaceSettings collects the controls into SmtpSettings. DataFromFace writes them with
 * WriteSmtpSettings only when the port is in range. DataToFace reads a record over the face's
 * current settings and puts the result back into the controls.
 */
#include "plugins/notification/view/smtp_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "plugins/common/plugin_ids.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/typed_value.h"

namespace velmora::notification {

namespace {

constexpr const char* kPortLabel = "User define SMTP server port (def. 25):";

const view_common::ViewDescription kDescription{
    "E-mail notification (SMTP)", plugins::kNotifierSmtp, 1, 0, kISmtpViewIid, kSmtpMaxRecord};

}  // namespace

SmtpView::SmtpView() : PluginView(kDescription) {}

QWidget* SmtpView::CreateFace() {
  auto* face = new QWidget;
  auto* grid = new QGridLayout(face);

  int row = 0;
  // Each label sits in column 0 as the buddy of its edit, which spans columns 1 and 2; row
  // advances with each call, so the edits stack in call order.
  const auto addEdit = [&](const char* label, const char* id) {
    auto* text = new QLabel(QString::fromLatin1(label), face);
    auto* edit = view_common::WithId(new QLineEdit(face), id);
    text->setBuddy(edit);
    grid->addWidget(text, row, 0);
    grid->addWidget(edit, row++, 1, 1, 2);
    return edit;
  };
  server_ = addEdit("SMTP Server:", "201");
  user_ = addEdit("Username:", "202");
  password_ = addEdit("Password:", "203");
  password_->setEchoMode(QLineEdit::Password);
  sender_ = addEdit("From:", "204");
  recipient_ = addEdit("To:", "205");

  trace_ = view_common::WithId(new QCheckBox(QStringLiteral("Error: trace SMTP command - response."), face), "216");
  port_ = view_common::WithId(new QLineEdit(face), "217");
  // The validator lets through digits only, the empty text included; the range is checked when the
  // data is read.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_));
  // Wide enough for ten zeros.
  port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
  customPort_ =
      view_common::WithId(new QCheckBox(QString::fromLatin1(kPortLabel), face), "218");
  // An empty six-pixel row separates the edits from the check boxes.
  grid->setRowMinimumHeight(row++, 6);
  grid->addWidget(trace_, row++, 0, 1, 3);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(customPort_);
  portRow->addWidget(port_);
  portRow->addStretch(1);
  grid->addLayout(portRow, row++, 0, 1, 3);
  // The stretching row below the last one keeps the controls at the top.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);

  // A new face starts with the default port typed.
  port_->setText(QString::number(kSmtpDefaultPort));
  return face;
}

SmtpSettings SmtpView::FaceSettings() const {
  SmtpSettings s;
  s.server = view_common::EditText(server_);
  s.user = view_common::EditText(user_);
  s.password = view_common::EditText(password_);
  s.sender = view_common::EditText(sender_);
  s.recipient = view_common::EditText(recipient_);
  s.trace = trace_->isChecked();
  // Empty text or a number outside kPortRange, such as "70000", leaves s.port as SmtpSettings sets
  // it.
  if (const auto port = view_common::NumberInRange(port_->text(), plugins::kPortRange))
    s.port = static_cast<int32_t>(*port);
  s.customPort = customPort_->isChecked();
  return s;
}

bool SmtpView::FaceComplete() {
  QWidget* face = Face();
  return view_common::TypedNumber(*port_, QString::fromLatin1(kPortLabel), plugins::kPortRange, face).has_value();
}

bool SmtpView::DataFromFace(plugins::Variant& out) {
  Face();
  // A port the record cannot take as typed gives no record.
  if (!view_common::NumberInRange(port_->text(), plugins::kPortRange)) return false;
  // The settings are encoded by WriteSmtpSettings and wrapped as a variant.
  out = plugins::SettingsToVariant(WriteSmtpSettings(FaceSettings()));
  return true;
}

void SmtpView::DataToFace(std::span<const uint8_t> record) {
  Face();
  // A record cut short leaves the later fields as the face shows them.
  SmtpSettings s = FaceSettings();
  // The fields the record holds overwrite those taken from the face.
  ReadSmtpSettings(record, s);
  view_common::SetEditText(server_, s.server);
  view_common::SetEditText(user_, s.user);
  view_common::SetEditText(password_, s.password);
  view_common::SetEditText(sender_, s.sender);
  view_common::SetEditText(recipient_, s.recipient);
  trace_->setChecked(s.trace);
  port_->setText(QString::number(static_cast<uint32_t>(s.port)));
  customPort_->setChecked(s.customPort);
}

// The view's factory, listed with the other views in the module's class table.
com::HRESULT CreateSmtpView(const com::Guid& iid, void** out) { return com::CreateComObject<SmtpView>(iid, out); }

}  // namespace velmora::notification
