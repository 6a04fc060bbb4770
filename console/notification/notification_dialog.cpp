/*
 * Shows a picker of notifier views, seeded with the record copy's settings and plugin id, in a
 * group above OK and Cancel buttons. OK goes through OnOk, which writes the chosen view's plugin
 * id and display name into the copy before accepting. The caller reads Record() once the dialog is
 * accepted.
 */
#include "console/notification/notification_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "console/viewhost/view_picker.h"
#include "console/widgets/form_dialog.h"

namespace velmora::tessaly {

NotificationDialog::NotificationDialog(records::NotificationMethodFields record, bool modify,
                                       std::function<bool(const QString&)> listed, QWidget* parent)
    : QDialog(parent), record_(std::move(record)) {
  setWindowTitle("Notifications");
  setObjectName("NotificationDialog");
  auto* group = new QGroupBox("Select Notification Method", this);
  auto* groupLayout = new QVBoxLayout(group);
  picker_ = new ViewPicker(ViewKind::kNotification, {record_.settings, record_.pluginId}, kNotifierStateAtStart, {},
                           group);
  groupLayout->addWidget(picker_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &NotificationDialog::OnOk);
  setMinimumWidth(360);
  // The combo lists the notifiers sorted by name.
  picker_->Offer(modify, listed, true);
}

void NotificationDialog::OnOk() {
  // With no settings bytes in the record, OK does nothing and the dialog stays open.
  if (!record_.settings.HasBytes()) return;
  // With no view chosen, the record keeps its plugin id and name, and the dialog is still
  // accepted.
  if (const ViewDescriptor* view = picker_->Chosen()) {
    record_.pluginId = static_cast<uint32_t>(view->pluginId);
    record_.name = records::ByteString::FromText(view->displayName.toStdString());
  }
  accept();
}

}  // namespace velmora::tessaly
