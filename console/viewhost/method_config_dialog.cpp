#include "console/viewhost/method_config_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/viewhost/view_descriptor.h"
#include "console/widgets/modal_dialog.h"
#include "plugins/view_common/tab_chain.h"
#include "plugins/view_common/view_activation.h"
#include "plugins/common/settings_record.h"

namespace velmora::tessaly {

MethodConfigDialog::MethodConfigDialog(const std::string& progId, std::optional<std::vector<uint8_t>> startBytes,
                                       InterfaceListSource interfaces, QWidget* parent)
    : QDialog(parent), settings_(std::move(startBytes)), interfaces_(std::move(interfaces)) {
  setWindowTitle("Method configuration");
  setObjectName("MethodConfigDialog");
  auto* layout = new QHBoxLayout(this);
  auto* host = new QWidget(this);
  host->setObjectName("ViewHost");
  host->setFixedSize(kDefaultViewWidth, kDefaultViewHeight);
  layout->addWidget(host, 0, Qt::AlignTop);
  auto* buttons = new QVBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Cancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &MethodConfigDialog::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  view_ = view_common::CreateView(progId);
  if (!view_) return;
  int32_t width = kDefaultViewWidth;
  int32_t height = kDefaultViewHeight;
  QSize area(width, height);
  if (com::SUCCEEDED(view_->GetOrgSize(&width, &height)) && width > 0 && height > 0) area = QSize(width, height);
  face_ = view_common::ViewFace(view_.Get());
  if (face_) {
    // The view area is never smaller than the face can be: a face squeezed below its minimum
    // reaches outside the area and loses the edges of its controls.
    area = area.expandedTo(face_->minimumSizeHint()).expandedTo(face_->minimumSize());
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(face_);
  }
  host->setFixedSize(area);
  // Tab goes through the view's controls, then OK and Cancel; the view's first control has the
  // focus when the dialog opens.
  const std::vector<QWidget*> chain = view_common::ChainTabsInLayoutOrder(this);
  if (!chain.empty()) chain.front()->setFocus();
  view_common::AttachHost(view_.Get(), this);
  if (settings_ && !settings_->empty()) view_->SetData(plugins::SettingsToVariant(*settings_));
}

MethodConfigDialog::~MethodConfigDialog() {
  if (view_) view_common::AttachHost(view_.Get(), nullptr);
}

void MethodConfigDialog::RequestInterfaceList(view_common::IViewWindow* view) {
  if (!view || !interfaces_) return;
  const auto list = interfaces_();
  if (!list) return;
  view->PutInterfaceList(std::string_view(reinterpret_cast<const char*>(list->data()), list->size()));
}

void MethodConfigDialog::OnOk() {
  if (!view_) {
    reject();
    return;
  }
  // A value the view cannot take as it stands: the view said so, and the dialog stays open.
  if (!view_common::FaceComplete(view_.Get())) return;
  com::Variant given;
  if (com::FAILED(view_->GetData(&given))) {
    reject();
    return;
  }
  // A type the console does not know keeps the starting bytes and still counts as success.
  if (auto bytes = plugins::StoredSettingsBytes(given)) {
    settings_.reset();
    if (!bytes->empty()) settings_ = std::move(*bytes);
  }
  accept();
}

bool ConfigureSettings(const ViewDescriptor& view, records::ByteString& settings, InterfaceListSource interfaces) {
  std::optional<std::vector<uint8_t>> start;
  if (view.needConfiguration == 1 && settings.HasBytes()) start = settings.CopyBytes();
  MethodConfigDialog dialog(view.progId, start, std::move(interfaces), QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return false;
  const auto& given = dialog.Settings();
  settings = given ? records::ByteString::FromBytes(*given) : records::ByteString();
  return true;
}

}  // namespace velmora::tessaly
