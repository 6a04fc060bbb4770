#include "console/configuration/proxy_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora::tessaly {

ProxyDialog::ProxyDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Proxy information");
  setObjectName("ProxyDialog");
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  hostEdit_ = new QLineEdit(this);
  hostEdit_->setObjectName("1002");
  portEdit_ = new QLineEdit(this);
  portEdit_->setObjectName("1010");
  form->addRow("Server address:", hostEdit_);
  form->addRow("Port number:", portEdit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    host_ = hostEdit_->text();
    port_ = portEdit_->text();
    accept();
  });
}

QString ProxyDialog::ProxyText() const { return !host_.isEmpty() && !port_.isEmpty() ? host_ + ":" + port_ : QString(); }

}  // namespace velmora::tessaly
