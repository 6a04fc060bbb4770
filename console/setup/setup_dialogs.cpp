#include "console/setup/setup_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora::tessaly {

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
  newEdit_ = AddFormEdit(*form, "New password:", "1010", true);
  retypeEdit_ = AddFormEdit(*form, "Retype new password:", "1011", true);
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &ChangePasswordDialog::OnOk);
}

void ChangePasswordDialog::OnOk() {
  old_ = oldEdit_->text();
  new_ = newEdit_->text();
  if (retypeEdit_->text() != new_ || old_ != current_) return;
  accept();
}

}  // namespace velmora::tessaly
