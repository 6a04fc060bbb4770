#include "console/ipdetection/ip_detection_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "console/ipdetection/ip_detection_page.h"
#include "console/viewhost/method_config_dialog.h"
#include "console/widgets/modal_dialog.h"
#include "console/widgets/number_text.h"

namespace velmora::tessaly {

IpDetectionDialog::IpDetectionDialog(records::IpDetectionMethodFields record, bool modify, IpDetectionPage* page,
                                     QWidget* parent)
    : QDialog(parent), record_(std::move(record)), modify_(modify), page_(page) {
  setWindowTitle("IP Detection");
  setObjectName("IpDetectionDialog");
  auto* group = new QGroupBox("Select IP Detection Method", this);
  auto* groupLayout = new QVBoxLayout(group);
  combo_ = new QComboBox(group);
  combo_->setObjectName("1000");
  groupLayout->addWidget(combo_);

  auto* grid = new QGridLayout;
  interval_ = new QLineEdit(this);
  interval_->setObjectName("1002");
  minimum_ = new QLineEdit(this);
  minimum_->setObjectName("1010");
  minimum_->setReadOnly(true);
  grid->addWidget(new QLabel("Check time interval [sec]:", this), 0, 0);
  grid->addWidget(interval_, 0, 1);
  grid->addWidget(new QLabel("Minimum allowed interval [sec]:", this), 1, 0);
  grid->addWidget(minimum_, 1, 1);
  state_ = new QLabel(kMethodNotConfigured, this);
  state_->setObjectName("1019");
  configure_ = new QPushButton("Configure...", this);
  configure_->setObjectName("1001");
  grid->addWidget(state_, 2, 0);
  grid->addWidget(configure_, 2, 1, Qt::AlignRight);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(grid);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &IpDetectionDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(configure_, &QPushButton::clicked, this, &IpDetectionDialog::Configure);
  LoadViews();
  connect(combo_, &QComboBox::currentIndexChanged, this, &IpDetectionDialog::OnSelectionChanged);
}

void IpDetectionDialog::LoadViews() {
  std::function<bool(const QString&)> listed;
  if (page_) listed = [page = page_](const QString& name) { return page->FindListedName(name); };
  views_ = EnumerateViews(ViewKind::kSource, *combo_, {RecordHasSettings(), record_.pluginId}, modify_, listed);
  OnSelectionChanged();
}

const ViewDescriptor* IpDetectionDialog::SelectedView() const {
  const int index = combo_->currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= views_.size()) return nullptr;
  return &views_[static_cast<size_t>(index)];
}

void IpDetectionDialog::OnSelectionChanged() {
  const ViewDescriptor* view = SelectedView();
  if (!view) return;
  configure_->setEnabled(view->needConfiguration != 0);
  const bool own = record_.pluginId == static_cast<uint32_t>(view->pluginId) && RecordHasSettings();
  interval_->setText(QString::number(static_cast<uint32_t>(own ? record_.interval : view->timeInterval)));
  minimum_->setText(QString::number(static_cast<uint32_t>(view->timeInterval)));
  state_->setText(own ? kMethodConfigured : kMethodNotConfigured);
}

void IpDetectionDialog::Configure() {
  const ViewDescriptor* view = SelectedView();
  if (!view) return;
  InterfaceListSource interfaces;
  if (page_) interfaces = [page = page_] { return page->InterfaceList(); };
  if (ConfigureSettings(*view, record_.settings, interfaces)) state_->setText(kMethodConfigured);
}

void IpDetectionDialog::OnOk() {
  if (!RecordHasSettings()) return;
  const ViewDescriptor* view = SelectedView();
  if (view) {
    record_.pluginId = static_cast<uint32_t>(view->pluginId);
    record_.name = records::ByteString::FromText(view->displayName.toStdString());
    record_.interval = SignedNumber(interval_->text());
  }
  accept();
}

}  // namespace velmora::tessaly
