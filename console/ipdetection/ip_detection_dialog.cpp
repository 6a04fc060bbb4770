#include "console/ipdetection/ip_detection_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/viewhost/view_picker.h"
#include "console/widgets/form_dialog.h"
#include "console/widgets/number_text.h"

namespace velmora::tessaly {

IpDetectionDialog::IpDetectionDialog(records::IpDetectionMethodFields record, bool modify,
                                     std::function<bool(const QString&)> listed, InterfaceListSource interfaces,
                                     QWidget* parent)
    : QDialog(parent), record_(std::move(record)) {
  setWindowTitle("IP Detection");
  setObjectName("IpDetectionDialog");
  auto* group = new QGroupBox("Select IP Detection Method", this);
  auto* groupLayout = new QVBoxLayout(group);
  picker_ = new ViewPicker(ViewKind::kSource, {record_.settings, record_.pluginId}, kMethodNotConfigured, {}, group);
  groupLayout->addWidget(picker_);
  interval_ = new QLineEdit;
  interval_->setObjectName("1002");
  picker_->AddRow("Check time interval [sec]:", interval_);
  minimum_ = new QLineEdit;
  minimum_->setObjectName("1010");
  minimum_->setReadOnly(true);
  picker_->AddRow("Minimum allowed interval [sec]:", minimum_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  QDialogButtonBox* buttons = AddOkCancel(*this, *layout);
  connect(buttons, &QDialogButtonBox::accepted, this, &IpDetectionDialog::OnOk);
  SetTabChain({&picker_->Combo(), interval_, minimum_, &picker_->ConfigureButton()});
  setMinimumWidth(380);

  picker_->SetInterfaces(std::move(interfaces));
  // The record's own interval when it is configured for the view, else the view's.
  picker_->OnChosen([this](const ViewDescriptor& view) {
    const bool own = picker_->ConfiguredForChosen();
    interval_->setText(QString::number(static_cast<uint32_t>(own ? record_.interval : view.timeInterval)));
    minimum_->setText(QString::number(static_cast<uint32_t>(view.timeInterval)));
  });
  picker_->Offer(modify, listed);
}

void IpDetectionDialog::OnOk() {
  if (!record_.settings.HasBytes()) return;
  if (const ViewDescriptor* view = picker_->Chosen()) {
    record_.pluginId = static_cast<uint32_t>(view->pluginId);
    record_.name = records::ByteString::FromText(view->displayName.toStdString());
    record_.interval = SignedNumber(interval_->text());
  }
  accept();
}

}  // namespace velmora::tessaly
