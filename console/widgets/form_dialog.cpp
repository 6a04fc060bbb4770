/*
 * Holds the form helpers that the small dialogs share, and builds the host-and-port dialog on
 * them. AddOkCancel wires only Cancel, so each dialog connects OK to its own check. HostPortDialog
 * connects it to OnOk, which checks the port and keeps the typed texts before it accepts.
 */
#include "console/widgets/form_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <vector>

#include <QLabel>

#include "plugins/view_common/tab_chain.h"
#include "plugins/view_common/typed_value.h"

namespace velmora::tessaly {

QLineEdit* AddFormEdit(QFormLayout& form, const QString& label, const char* id, bool password) {
  auto* edit = new QLineEdit(form.parentWidget());
  edit->setObjectName(id);
  if (password) edit->setEchoMode(QLineEdit::Password);
  form.addRow(label, edit);
  return edit;
}

// Hands the widgets to ChainTabs as a vector, in the order given.
void SetTabChain(std::initializer_list<QWidget*> widgets) { view_common::ChainTabs(std::vector<QWidget*>(widgets)); }

QDialogButtonBox* AddOkCancel(QDialog& dialog, QVBoxLayout& layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout.addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

HostPortDialog::HostPortDialog(const QString& title, const QString& hostLabel, const QString& portLabel,
                               QWidget* parent, const QString& host, const QString& port,
                               const QString& blankMeaning)
    : QDialog(parent), portLabel_(portLabel), blankAllowed_(!blankMeaning.isEmpty()) {
  setWindowTitle(title);
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  hostEdit_ = AddFormEdit(*form, hostLabel, "1002");
  portEdit_ = AddFormEdit(*form, portLabel, "1010");
  hostEdit_->setText(host);
  portEdit_->setText(port);
  // The meaning label appears only when blanks are allowed, so a non-empty blankMeaning both
  // explains the blank case and enables it.
  if (blankAllowed_) {
    auto* meaning = new QLabel(blankMeaning, this);
    meaning->setObjectName("BlankMeaning");
    meaning->setWordWrap(true);
    form->addRow(meaning);
  }
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &HostPortDialog::OnOk);
}

void HostPortDialog::OnOk() {
  // Whitespace-only text counts as blank, and both fields must be blank.
  const bool blank = hostEdit_->text().trimmed().isEmpty() && portEdit_->text().trimmed().isEmpty();
  // Example: with blankMeaning given, an empty host and port skip the port check and are accepted
  // as empty texts. Port "0" or "70000" fails TypedNumber against kPortRange, and the dialog stays
  // open.
  if (!(blankAllowed_ && blank) && !view_common::TypedNumber(*portEdit_, portLabel_, plugins::kPortRange, this)) return;
  host_ = hostEdit_->text();
  port_ = portEdit_->text();
  accept();
}

}  // namespace velmora::tessaly
