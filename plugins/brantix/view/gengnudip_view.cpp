/*
 * Builds and runs the generic GnuDIP view's face. The face has edits for user, domain and
 * password, one radio group for the request mode, and another for the connection, each connection
 * radio with a "Configure..." button. Those buttons open the server and URL dialogs. Server, port
 * and URL live only in the view's own members, so DataFromFace copies them from there and
 * DataToFace writes them back, then ShowServerAndUrl refreshes their two caption lines. The
 * control pointers are set only by CreateFace, which is why both data methods call Face() before
 * touching any of them.
 */
#include "plugins/brantix/view/gengnudip_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/gnudip_settings.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/brantix/view/gnudip_dialogs.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/settings_face.h"

namespace velmora::brantix {

namespace {

// "Generic GnuDIP2" is the name the test expects this view to describe itself by.
const view_common::ViewDescription kDescription{"Generic GnuDIP2", plugins::kGenGnuDIP, 1, 0, kIGenGnuDIPViewIid, 1024};

// The caption goes in column 0 and the edit spans columns 1–2, so the edits line up with the
// connection rows below. The buddy link ties the label to its control, and a label can then be
// found from that control's id.
QLineEdit* LabelledEdit(QGridLayout* grid, int row, const char* label, const char* id, QWidget* face) {
  auto* caption = new QLabel(QString::fromLatin1(label), face);
  auto* edit = view_common::WithId(new QLineEdit(face), id);
  caption->setBuddy(edit);
  grid->addWidget(caption, row, 0);
  grid->addWidget(edit, row, 1, 1, 2);
  return edit;
}

// The button's group id is the record value, so checkedId() yields the value to store and
// button(value) finds the radio to check.
QRadioButton* Radio(QButtonGroup* group, int value, const QString& text, const char* id, QWidget* face) {
  auto* radio = view_common::WithId(new QRadioButton(text, face), id);
  group->addButton(radio, value);
  return radio;
}

}  // namespace

GenGnuDipView::GenGnuDipView() : PluginView(kDescription) {}

QWidget* GenGnuDipView::CreateFace() {
  auto* face = new QWidget;
  auto* grid = new QGridLayout(face);
  grid->setColumnStretch(1, 1);
  // Ids 201–203 are the ones the tests type into, so changing them breaks those cases.
  user_ = LabelledEdit(grid, 0, "Username\\Hostname:", "201", face);
  domain_ = LabelledEdit(grid, 1, "Domain name:", "202", face);
  password_ = LabelledEdit(grid, 2, "Password:", "203", face);
  password_->setEchoMode(QLineEdit::Password);

  // The request: values 0, 1, 2 as the record stores them.
  mode_ = new QButtonGroup(face);
  auto* modes = new QHBoxLayout;
  modes->addWidget(Radio(mode_, 0, QStringLiteral("Update using this \"IP Detection\";"), "208", face));
  modes->addWidget(Radio(mode_, 1, QStringLiteral("Set offline;"), "209", face));
  modes->addWidget(Radio(mode_, 2, QStringLiteral("Update using server \"IP Detection\"."), "210", face));
  modes->addStretch(1);
  grid->addLayout(modes, 3, 0, 1, 3);

  // The way to the server, each with its "Configure..." button and the line that shows its setting.
  connection_ = new QButtonGroup(face);
  // Row 4 holds the TCP radio over columns 0–1 and its button in column 2, and row 5 shows the
  // server and port. Rows 6–7 repeat this for HTTP.
  grid->addWidget(Radio(connection_, kGnuDipOverTcp, QStringLiteral("Connect through TCP/IP:"), "211", face), 4, 0,
                  1, 2);
  auto* server = view_common::WithId(new QPushButton(QStringLiteral("Configure..."), face), "204");
  grid->addWidget(server, 4, 2);
  serverLine_ = view_common::WithId(new QLabel(face), "217");
  grid->addWidget(serverLine_, 5, 0, 1, 3);
  grid->addWidget(Radio(connection_, kGnuDipOverHttp, QStringLiteral("Connect through HTTP:"), "212", face), 6, 0,
                  1, 2);
  auto* url = view_common::WithId(new QPushButton(QStringLiteral("Configure..."), face), "205");
  grid->addWidget(url, 6, 2);
  urlLine_ = view_common::WithId(new QLabel(face), "218");
  grid->addWidget(urlLine_, 7, 0, 1, 3);
  // The empty stretching row 8 keeps the controls packed at the top when the face is taller than
  // needed.
  grid->setRowStretch(8, 1);
  view_common::SetTemplateSize(face);

  // The lambdas capture this and use the face as their context object, so Qt drops the connections
  // once the face is destroyed.
  QObject::connect(server, &QPushButton::clicked, face, [this] { ConfigureServer(); });
  QObject::connect(url, &QPushButton::clicked, face, [this] { ConfigureUrl(); });
  return face;
}

void GenGnuDipView::ConfigureServer() {
  // The dialog opens with the current values. On Cancel the members and the caption stay as they
  // were.
  GnuDipServerDialog dialog(server_, port_, Face()->window());
  if (dialog.exec() != QDialog::Accepted) return;
  server_ = dialog.Server();
  port_ = static_cast<uint16_t>(dialog.Port());  // the low 16 bits
  ShowServerAndUrl();
}

void GenGnuDipView::ConfigureUrl() {
  GnuDipUrlDialog dialog(url_, Face()->window());
  if (dialog.exec() != QDialog::Accepted) return;
  url_ = dialog.Url();
  ShowServerAndUrl();
}

void GenGnuDipView::ShowServerAndUrl() {
  serverLine_->setText(QStringLiteral("Server: %1 Port: %2").arg(view_common::FaceText(server_)).arg(port_));
  urlLine_->setText(QStringLiteral("Update URL: %1").arg(view_common::FaceText(url_)));
}

// Always returns true. When no radio was clicked, both checkedId() calls give -1, which the code
// maps to mode 0 and TCP. That is the record of the test's untouched case.
bool GenGnuDipView::DataFromFace(plugins::Variant& out) {
  Face();
  GenGnuDipSettings s;
  s.user = view_common::EditText(user_);
  s.domain = view_common::EditText(domain_);
  s.password = view_common::EditText(password_);
  // No radio checked: mode 0 and TCP.
  s.mode = mode_->checkedId() >= 0 ? static_cast<uint32_t>(mode_->checkedId()) : 0;
  s.connection = connection_->checkedId() >= 0 ? static_cast<uint32_t>(connection_->checkedId()) : kGnuDipOverTcp;
  s.server = server_;
  s.port = port_;
  s.url = url_;
  // The record's field order and text forms come from GenGnuDipSettings::Visit.
  out = plugins::SettingsToVariant(plugins::WriteSettingsRecord(std::move(s)));
  return true;
}

// An unreadable record leaves the whole face unchanged. A mode or connection value with no radio,
// such as 5, finds no button, so the earlier choice stays checked.
void GenGnuDipView::DataToFace(std::span<const uint8_t> record) {
  Face();
  const auto s = plugins::ReadSettingsRecord<GenGnuDipSettings>(record);
  if (!s) return;
  view_common::SetEditText(user_, s->user);
  view_common::SetEditText(domain_, s->domain);
  view_common::SetEditText(password_, s->password);
  if (QAbstractButton* mode = mode_->button(static_cast<int>(s->mode))) mode->setChecked(true);
  if (QAbstractButton* way = connection_->button(static_cast<int>(s->connection))) way->setChecked(true);
  // An empty server or URL in the record keeps what the view holds.
  if (!s->server.empty()) server_ = s->server;
  // The port is always taken, even when the server is kept; a record with an empty server and port
  // 80 shows the old server with port 80.
  port_ = s->port;
  if (!s->url.empty()) url_ = s->url;
  ShowServerAndUrl();
}

// This view is a class of its own, unlike the fact-table views built through CreateSettingsView,
// because it keeps values in members and opens dialogs.
com::HRESULT CreateGenGnuDIPView(const com::Guid& iid, void** out) {
  return com::CreateComObject<GenGnuDipView>(iid, out);
}

}  // namespace velmora::brantix
