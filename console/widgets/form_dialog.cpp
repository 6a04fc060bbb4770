#include "console/widgets/form_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <vector>

#include "plugins/view_common/tab_chain.h"

namespace velmora::tessaly {

QLineEdit* AddFormEdit(QFormLayout& form, const QString& label, const char* id, bool password) {
  auto* edit = new QLineEdit(form.parentWidget());
  edit->setObjectName(id);
  if (password) edit->setEchoMode(QLineEdit::Password);
  form.addRow(label, edit);
  return edit;
}

void SetTabChain(std::initializer_list<QWidget*> widgets) { view_common::ChainTabs(std::vector<QWidget*>(widgets)); }

QDialogButtonBox* AddOkCancel(QDialog& dialog, QVBoxLayout& layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout.addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

HostPortDialog::HostPortDialog(const QString& title, const QString& hostLabel, const QString& portLabel,
                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  hostEdit_ = AddFormEdit(*form, hostLabel, "1002");
  portEdit_ = AddFormEdit(*form, portLabel, "1010");
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, [this] {
    host_ = hostEdit_->text();
    port_ = portEdit_->text();
    accept();
  });
}

}  // namespace velmora::tessaly
