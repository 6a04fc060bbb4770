#include "console/setup/setup_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora::tessaly {

namespace {

QLineEdit* AddEdit(QFormLayout& form, const QString& label, const char* id, bool password) {
  auto* edit = new QLineEdit(form.parentWidget());
  edit->setObjectName(id);
  if (password) edit->setEchoMode(QLineEdit::Password);
  form.addRow(label, edit);
  return edit;
}

QDialogButtonBox* AddOkCancel(QDialog& dialog, QVBoxLayout& layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout.addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

AddConfigurationDialog::AddConfigurationDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Configuartion");
  setObjectName("AddConfigurationDialog");
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  hostEdit_ = AddEdit(*form, "IP Address:", "1002", false);
  portEdit_ = AddEdit(*form, "Port:", "1010", false);
  QDialogButtonBox* buttons = AddOkCancel(*this, *layout);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    host_ = hostEdit_->text();
    port_ = portEdit_->text();
    accept();
  });
}

ChangePasswordDialog::ChangePasswordDialog(const QString& currentPassword, QWidget* parent)
    : QDialog(parent), current_(currentPassword) {
  setWindowTitle("Change password");
  setObjectName("ChangePasswordDialog");
  setMinimumWidth(400);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  oldEdit_ = AddEdit(*form, "Old password:", "1002", true);
  newEdit_ = AddEdit(*form, "New password:", "1010", true);
  retypeEdit_ = AddEdit(*form, "Retype new password:", "1011", true);
  QDialogButtonBox* buttons = AddOkCancel(*this, *layout);
  connect(buttons, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::OnOk);
}

void ChangePasswordDialog::OnOk() {
  old_ = oldEdit_->text();
  new_ = newEdit_->text();
  if (retypeEdit_->text() != new_ || old_ != current_) return;
  accept();
}

}  // namespace velmora::tessaly
