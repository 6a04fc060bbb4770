/*
 * Edits a copy of an IP detection method's record in a dialog built around a ViewPicker, which
 * offers the source views and hosts the chosen view's configuration. Choosing a view fills the
 * interval from the record or from the view, and shows the view's interval read-only as the
 * minimum. OK checks the typed interval against that minimum and stores the view's plug-in id,
 * display name and interval in the copy; callers read Record() after acceptance.
 */
#include "console/ipdetection/ip_detection_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "console/viewhost/view_picker.h"
#include "console/widgets/form_dialog.h"
#include "plugins/view_common/typed_value.h"

namespace velmora::tessaly {

namespace {

constexpr const char* kIntervalLabel = "Check time interval [sec]:";

}  // namespace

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
  picker_->AddRow(kIntervalLabel, interval_);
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
    // For example, with a record interval of 300 and a view interval of 60, a record configured
    // for that view shows 300 and a minimum of 60; an unconfigured record shows 60 for both.
    interval_->setText(QString::number(static_cast<uint32_t>(own ? record_.interval : view.timeInterval)));
    minimum_->setText(QString::number(static_cast<uint32_t>(view.timeInterval)));
  });
  picker_->Offer(modify, listed);
}

void IpDetectionDialog::OnOk() {
  // A record with no settings bytes makes OK return, and the dialog stays open.
  if (!record_.settings.HasBytes()) return;
  // With settings present but no chosen view, the dialog accepts without touching the plug-in id,
  // name or interval.
  if (const ViewDescriptor* view = picker_->Chosen()) {
    // The interval as typed, from the minimum the dialog states (never below the service's for
    // the source).
    const plugins::ValueRange range{
        std::max<int64_t>(view->timeInterval, plugins::LeastDetectionInterval(view->pluginId)),
        plugins::kDetectionIntervalRange.most};
    // For example, a view interval of 30 and a least interval of 60 for the plug-in give a lower
    // bound of 60, so 45 is refused.
    const auto interval = view_common::TypedNumber(*interval_, kIntervalLabel, range, this);
    if (!interval) return;
    record_.pluginId = static_cast<uint32_t>(view->pluginId);
    record_.name = records::ByteString::FromText(view->displayName.toStdString());
    record_.interval = static_cast<int32_t>(*interval);
  }
  accept();
}

}  // namespace velmora::tessaly
