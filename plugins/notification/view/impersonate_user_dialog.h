#pragma once
// "Impersonate user": the account a command runs under. The user, its domain and its password
// typed twice (both never shown). OK with a user and two different passwords does nothing and
// the dialog stays open; otherwise OK takes the account (domain "." when none was typed; no
// domain and no password without a user) and closes. Cancel changes nothing.

#include <string>

#include <QDialog>

class QLineEdit;

namespace velmora::notification {

struct RunAsAccount {
  std::string user;  // empty: the service's own account
  std::string domain;
  std::string password;

  bool operator==(const RunAsAccount&) const = default;
};

// What "Run under:" shows for an account.
QString RunUnderText(const RunAsAccount& account);

class ImpersonateUserDialog final : public QDialog {
 public:
  ImpersonateUserDialog(const RunAsAccount& account, QWidget* parent);

  // The account taken by OK.
  const RunAsAccount& Account() const { return account_; }

 private:
  void OkClicked();

  QLineEdit* user_;
  QLineEdit* domain_;
  QLineEdit* password_;
  QLineEdit* confirm_;
  RunAsAccount account_;
};

}  // namespace velmora::notification
