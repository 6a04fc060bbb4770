/*
 * Builds the Setup page's two dialogs. The connection dialog is the shared host-and-port form with
 * its own titles. The password dialog holds three masked fields; OnOk checks them in order and
 * accepts only when all pass.
 */
#include "console/setup/setup_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "plugins/view_common/message_box.h"

namespace velmora::tessaly {

namespace {

// The form row and the empty-field message use the same label text.
constexpr const char* kNewPasswordLabel = "New password:";

}  // namespace

AddConfigurationDialog::AddConfigurationDialog(QWidget* parent)
    : HostPortDialog("Configuartion", "IP Address:", "Port:", parent) {
  setObjectName("AddConfigurationDialog");
}

ChangePasswordDialog::ChangePasswordDialog(const QString& currentPassword, QWidget* parent)
    : QDialog(parent), current_(currentPassword) {
  setWindowTitle("Change password");
  setObjectName("ChangePasswordDialog");
  setMinimumWidth(400);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  oldEdit_ = AddFormEdit(*form, "Old password:", "1002", true);
  newEdit_ = AddFormEdit(*form, kNewPasswordLabel, "1010", true);
  retypeEdit_ = AddFormEdit(*form, "Retype new password:", "1011", true);
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &ChangePasswordDialog::OnOk);
}

void ChangePasswordDialog::OnOk() {
  // Read before any check, so OldPassword() and NewPassword() return what was typed when OK was
  // last pressed.
  old_ = oldEdit_->text();
  new_ = newEdit_->text();
  // The dialog stays open and says why.
  const auto refuse = [this](const QString& text, QLineEdit* field) {
    view_common::ShowMessageBox({this, text, "Change password", view_common::BoxIcon::kExclamation,
                                 view_common::BoxButtons::kOk});
    field->setFocus();
  };
  // QString comparison is exact and case-sensitive.
  if (old_ != current_) return refuse("The old password is not the one this console logged in with.", oldEdit_);
  // The service never takes the empty password: asked for it, it would refuse it and end the
  // connection.
  if (new_.isEmpty()) {
    return refuse(QString("\"%1\" is empty: type the new password.").arg(kNewPasswordLabel), newEdit_);
  }
  // Only the new password is compared with its retyped copy, and only after the new one is known
  // not to be empty.
  if (retypeEdit_->text() != new_) return refuse("The new password and its retyped copy differ.", retypeEdit_);
  accept();
}

}  // namespace velmora::tessaly
