#pragma once
// The Setup page's two dialogs: a new saved connection, and the service's console password.

#include <QDialog>
#include <QString>

#include "console/widgets/form_dialog.h"

class QLineEdit;

namespace velmora::tessaly {

// "Configuartion": a host and a port, taken as typed when the port is one (form_dialog.h).
class AddConfigurationDialog : public HostPortDialog {
 public:
  explicit AddConfigurationDialog(QWidget* parent = nullptr);
};

// "Change password": OK closes only when the old password equals the current one, the new one is
// not empty and was typed the same twice (compared with case); otherwise it stays open and says
// what is wrong, naming the field.
class ChangePasswordDialog : public QDialog {
 public:
  ChangePasswordDialog(const QString& currentPassword, QWidget* parent = nullptr);
  QString OldPassword() const { return old_; }
  QString NewPassword() const { return new_; }

 private:
  void OnOk();

  QString current_;
  QLineEdit* oldEdit_;
  QLineEdit* newEdit_;
  QLineEdit* retypeEdit_;
  QString old_;
  QString new_;
};

}  // namespace velmora::tessaly
