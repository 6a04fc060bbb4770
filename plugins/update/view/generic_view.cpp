/*
 * Implements the Generic provider's view. The face carries the host list, the user and password
 * edits, and a read-only URL line beside "Configure...", while the Basic flag, token and rules sit
 * in members. Configure hands all four settings to the dialog and takes them back only on
 * Accepted; the URL line itself is where the URL is kept. DataFromFace and DataToFace move these
 * between the controls, the members and a GenericSettings record, each calling Face() before
 * touching the control pointers, which only CreateFace sets.
 */
#include "plugins/update/view/generic_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "plugins/common/plugin_ids.h"
#include "plugins/update/settings/generic_settings.h"
#include "plugins/update/settings/pcf_file.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/generic_config_dialog.h"
#include "plugins/update/view/update_fields.h"
#include "plugins/update/view/update_views.h"
#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/provider_face.h"

namespace velmora::update {

namespace {
const view_common::ViewDescription kDescription{"Generic component", plugins::kGeneric, 1, 0, kIGenericIid, 4096};
}

GenericView::GenericView() : PluginView(kDescription) {}
GenericView::~GenericView() = default;

QWidget* GenericView::CreateFace() {
  auto* face = new QWidget;
  view_common::FaceBuilder builder(face);
  hosts_ = builder.Hosts("Hostname:", kUpdateHostList, view_common::ListOrder::Caseless);
  user_ = builder.Edit("Username:", "202");
  password_ = builder.Edit("Password:", "203", view_common::EditKind::Password);
  auto* configure = view_common::WithId(new QPushButton(QStringLiteral("Configure..."), face), "215");
  url_ = view_common::WithId(new QLineEdit(face), "213");
  url_->setReadOnly(true);
  builder.Row(configure, url_);
  builder.Finish();
  QObject::connect(configure, &QPushButton::clicked, face, [this] { Configure(); });
  return face;
}

void GenericView::Configure() {
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : Face();
  GenericConfigDialog dialog(owner, PcfSettings{view_common::EditText(url_), basic_, token_, rules_});
  // Any other result, such as Cancel, leaves the URL line and the members as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  ShowUrl(dialog.Url());
  basic_ = dialog.Basic();
  token_ = dialog.Token();
  rules_ = dialog.Rules();
}

void GenericView::ShowUrl(const std::string& url) {
  view_common::SetEditText(url_, url);
  url_->setCursorPosition(0);  // its beginning tells the URL best
}

bool GenericView::DataFromFace(plugins::Variant& out) {
  Face();
  GenericSettings settings;
  settings.hosts = hosts_->Items();
  settings.user = view_common::EditText(user_);
  settings.password = view_common::EditText(password_);
  // The URL is read back from the read-only line, which Configure and DataToFace fill through
  // ShowUrl.
  settings.url = view_common::EditText(url_);
  settings.basic = basic_;
  settings.token = token_;
  settings.rules = rules_;
  plugins::SettingsWriter record;
  WriteGenericSettings(record, settings);
  out = record.TakeVariant();
  return true;
}

void GenericView::DataToFace(std::span<const uint8_t> bytes) {
  Face();
  GenericSettings settings;
  plugins::SettingsReader record(bytes);
  if (!ReadGenericSettings(record, settings)) return;  // a record cut short changes nothing
  // Hosts and rules from the record are appended to those already held, while user, password, URL,
  // Basic flag and token are replaced.
  for (const std::string& host : settings.hosts) hosts_->AddItem(host);
  view_common::SetEditText(user_, settings.user);
  view_common::SetEditText(password_, settings.password);
  ShowUrl(settings.url);
  basic_ = settings.basic;
  token_ = std::move(settings.token);
  rules_.insert(rules_.end(), settings.rules.begin(), settings.rules.end());
}

com::HRESULT CreateGenericView(const com::Guid& iid, void** out) { return com::CreateComObject<GenericView>(iid, out); }

}  // namespace velmora::update
