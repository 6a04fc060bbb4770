#include "console/notification/notification_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "console/ipdetection/ip_detection_dialog.h"
#include "console/notification/notification_page.h"
#include "console/viewhost/method_config_dialog.h"
#include "console/widgets/form_dialog.h"

namespace velmora::tessaly {

NotificationDialog::NotificationDialog(records::NotificationMethodFields record, bool modify,
                                       const NotificationPage* page, QWidget* parent)
    : QDialog(parent), record_(std::move(record)) {
  setWindowTitle("Notifications");
  setObjectName("NotificationDialog");
  auto* group = new QGroupBox("Select Notification Method", this);
  auto* groupLayout = new QVBoxLayout(group);
  combo_ = new QComboBox(group);
  combo_->setObjectName("1000");
  groupLayout->addWidget(combo_);
  state_ = new QLabel(kNotifierStateAtStart, group);
  state_->setObjectName("1019");
  configure_ = new QPushButton("Configure...", group);
  configure_->setObjectName("1001");
  auto* row = new QHBoxLayout;
  row->addWidget(state_, 1);
  row->addWidget(configure_);
  groupLayout->addLayout(row);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &NotificationDialog::OnOk);
  connect(configure_, &QPushButton::clicked, this, &NotificationDialog::Configure);
  setMinimumWidth(360);

  std::function<bool(const QString&)> listed;
  if (page) listed = [page](const QString& name) { return page->FindListedName(name); };
  views_ = EnumerateViews(ViewKind::kNotification, *combo_, {RecordHasSettings(), record_.pluginId}, modify, listed);
  // The combo lists the notifiers sorted by name; the chosen one stays chosen.
  const QString chosen = combo_->currentText();
  std::stable_sort(views_.begin(), views_.end(),
                   [](const ViewDescriptor& a, const ViewDescriptor& b) { return a.displayName < b.displayName; });
  combo_->clear();
  for (const ViewDescriptor& view : views_) combo_->addItem(view.displayName);
  combo_->setCurrentIndex(combo_->findText(chosen));
  OnSelectionChanged();
  connect(combo_, &QComboBox::currentIndexChanged, this, &NotificationDialog::OnSelectionChanged);
}

const ViewDescriptor* NotificationDialog::SelectedView() const {
  const int index = combo_->currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= views_.size()) return nullptr;
  return &views_[static_cast<size_t>(index)];
}

void NotificationDialog::OnSelectionChanged() {
  const ViewDescriptor* view = SelectedView();
  if (!view) return;
  configure_->setEnabled(view->needConfiguration != 0);
  const bool own = static_cast<uint32_t>(view->pluginId) == record_.pluginId && RecordHasSettings();
  state_->setText(own ? kMethodConfigured : kMethodNotConfigured);
}

void NotificationDialog::Configure() {
  const ViewDescriptor* view = SelectedView();
  if (view && ConfigureSettings(*view, record_.settings)) state_->setText(kMethodConfigured);
}

void NotificationDialog::OnOk() {
  if (!RecordHasSettings()) return;
  if (const ViewDescriptor* view = SelectedView()) {
    record_.pluginId = static_cast<uint32_t>(view->pluginId);
    record_.name = records::ByteString::FromText(view->displayName.toStdString());
  }
  accept();
}

}  // namespace velmora::tessaly
