/*
 * Builds two modal "Configuration" dialogs that share one OK/Cancel button box. Each dialog fills
 * its edits from the values it is given. Its accept override copies the edits into members before
 * closing, and the caller reads those members after exec() returns Accepted. The server dialog
 * checks the typed port first and stays open when the check fails.
 */
#include "plugins/brantix/view/gnudip_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"
#include "plugins/view_common/typed_value.h"

namespace velmora::brantix {

namespace {

// One text serves as both the port row's label and the name TypedNumber is given for that field.
constexpr const char* kPortLabel = "Server update port:";

// The edits hold whole texts; the record's own limits apply when the view hands it out.
constexpr size_t kWholeText = std::string::npos;

// "OK" (1) and "Cancel" (2) below the rows.
void AddButtons(QDialog* dialog, QVBoxLayout* column) {
  // The accepted signal goes to QDialog::accept, which is virtual, so each dialog's accept
  // override runs its own checks.
  auto* buttons = new QDialogButtonBox(dialog);
  view_common::WithId(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "1")->setDefault(true);
  view_common::WithId(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "2");
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  column->addWidget(buttons);
}

}  // namespace

GnuDipServerDialog::GnuDipServerDialog(const std::string& server, int32_t port, QWidget* parent)
    : QDialog(parent), server_(server), port_(port) {
  setWindowTitle(QStringLiteral("Configuration"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  auto* rows = new QFormLayout;
  serverEdit_ = view_common::WithId(new QLineEdit(view_common::FaceText(server), this), "201");
  // The port is shown through an unsigned cast; a port of 3495 shows as "3495".
  portEdit_ = view_common::WithId(new QLineEdit(QString::number(static_cast<uint32_t>(port)), this), "202");
  rows->addRow(QStringLiteral("Server update address:"), serverEdit_);
  rows->addRow(QString::fromLatin1(kPortLabel), portEdit_);
  column->addLayout(rows);
  AddButtons(this, column);
  serverEdit_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
}

// The port is checked before anything is stored, so a rejected port leaves the server text
// unchanged as well.
void GnuDipServerDialog::accept() {
  // The port as typed or the dialog stays open with the box that says why.
  const auto port = view_common::TypedNumber(*portEdit_, QString::fromLatin1(kPortLabel), plugins::kPortRange, this);
  if (!port) return;
  server_ = view_common::RecordText(serverEdit_->text(), kWholeText);
  // TypedNumber checks the value against plugins::kPortRange before it gets here.
  port_ = static_cast<int32_t>(*port);
  QDialog::accept();
}

GnuDipUrlDialog::GnuDipUrlDialog(const std::string& url, QWidget* parent) : QDialog(parent), url_(url) {
  setWindowTitle(QStringLiteral("Configuration"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  auto* rows = new QFormLayout;
  urlEdit_ = view_common::WithId(new QLineEdit(view_common::FaceText(url), this), "201");
  rows->addRow(QStringLiteral("Update URL:"), urlEdit_);
  column->addLayout(rows);
  AddButtons(this, column);
  urlEdit_->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

// The URL is taken without any check.
void GnuDipUrlDialog::accept() {
  url_ = view_common::RecordText(urlEdit_->text(), kWholeText);
  QDialog::accept();
}

}  // namespace velmora::brantix
