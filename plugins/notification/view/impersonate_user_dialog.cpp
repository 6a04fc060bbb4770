/*
 * Formats an account for "Run under:" and runs the dialog that edits one. The constructor copies
 * the given account into account_ and fills the edits from it. OkClicked checks and collects the
 * edits, replaces account_ and accepts, so the caller reads Account() once the dialog has closed.
 */
#include "plugins/notification/view/impersonate_user_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string_view>

#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"

namespace velmora::notification {

namespace {

// The domain of an account of this machine.
constexpr std::string_view kLocalDomain = ".";

}  // namespace

QString RunUnderText(const RunAsAccount& account) {
  // An empty user means no account, whatever the domain and password hold.
  if (account.user.empty()) return QStringLiteral("Local System Account");
  // An empty domain shows as ".", so user "svc" with domain "" reads "./svc".
  return view_common::FaceText(account.domain.empty() ? kLocalDomain : std::string_view(account.domain)) +
         QLatin1Char('/') + view_common::FaceText(account.user);
}

ImpersonateUserDialog::ImpersonateUserDialog(const RunAsAccount& account, QWidget* parent)
    : QDialog(parent), account_(account) {
  view_common::WithId(this, "114");
  setWindowTitle(QStringLiteral("Impersonate user"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const auto addEdit = [&](const char* label, const char* id) {
    auto* edit = view_common::WithId(new QLineEdit(this), id);
    form->addRow(QString::fromLatin1(label), edit);
    return edit;
  };
  user_ = addEdit("User account:", "201");
  domain_ = addEdit("Account domain:", "202");
  password_ = addEdit("Password:", "203");
  confirm_ = addEdit("Confirm password:", "204");
  for (QLineEdit* secret : {password_, confirm_}) secret->setEchoMode(QLineEdit::Password);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // OK goes to OkClicked rather than straight to accept, so a refused OK can leave the dialog
  // open.
  connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  if (!account.user.empty()) view_common::SetEditText(user_, account.user);
  if (!account.domain.empty()) view_common::SetEditText(domain_, account.domain);
  // Both password edits get the stored password, so OK as opened passes the match check.
  if (!account.password.empty()) {
    view_common::SetEditText(password_, account.password);
    view_common::SetEditText(confirm_, account.password);
  }
}

void ImpersonateUserDialog::OkClicked() {
  RunAsAccount taken;
  taken.user = view_common::EditText(user_);
  taken.password = view_common::EditText(password_);
  // Passwords are only compared when a user is typed; with no user, "a" and "b" are taken without
  // complaint.
  if (!taken.user.empty() && taken.password != view_common::EditText(confirm_)) return;  // stays open
  if (!taken.user.empty()) {
    taken.domain = view_common::EditText(domain_);
    // A user with no domain typed gets ".", so "ops" is taken as {"ops", ".", password}.
    if (taken.domain.empty()) taken.domain = std::string(kLocalDomain);
  } else {
    taken.password.clear();  // no account: no domain, no password
  }
  // account_ is replaced on this path alone, so Cancel and a refused OK leave the account the
  // dialog opened with.
  account_ = std::move(taken);
  accept();
}

}  // namespace velmora::notification
