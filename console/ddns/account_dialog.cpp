#include "console/ddns/account_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/ipdetection/ip_detection_dialog.h"
#include "console/viewhost/method_config_dialog.h"
#include "console/widgets/form_dialog.h"
#include "console/widgets/number_text.h"

namespace velmora::tessaly {

std::vector<ListedMethod> ParseMethodList(std::string_view text) {
  std::vector<ListedMethod> methods;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The text's closing zero is no part of its last line.
    if (const size_t zero = line.find('\0'); zero != std::string_view::npos) line = line.substr(0, zero);
    const size_t tab = line.find('\t');
    if (line.empty() || tab == std::string_view::npos) continue;
    const QString id = QString::fromStdString(std::string(line.substr(tab + 1)));
    methods.push_back({QString::fromStdString(std::string(line.substr(0, tab))),
                       static_cast<uint32_t>(SignedNumber(id))});
  }
  return methods;
}

AccountDialog::AccountDialog(records::DdnsAccountFields record, bool modify, const MethodListSource& methods,
                             QWidget* parent)
    : QDialog(parent), record_(std::move(record)) {
  setWindowTitle("Accounts");
  setObjectName("AccountDialog");
  auto* group = new QGroupBox("Type account informations", this);
  auto* form = new QFormLayout(group);
  name_ = AddFormEdit(*form, "Account name:", "1002");
  types_ = new QComboBox(group);
  types_->setObjectName("1000");
  form->addRow("Select account:", types_);
  methods_ = new QComboBox(group);
  methods_->setObjectName("1018");
  form->addRow("Select IP detection method:", methods_);
  state_ = new QLabel(kAccountNotConfigured, group);
  state_->setObjectName("1019");
  configure_ = new QPushButton("Configure...", group);
  configure_->setObjectName("1001");
  auto* configureRow = new QHBoxLayout;
  configureRow->addWidget(state_, 1);
  configureRow->addWidget(configure_);
  form->addRow(configureRow);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &AccountDialog::OnOk);
  connect(configure_, &QPushButton::clicked, this, &AccountDialog::Configure);
  setMinimumWidth(380);

  // Every update view is offered; Modify selects the account's own and shows its name.
  views_ = EnumerateViews(ViewKind::kUpdate, *types_, {RecordHasSettings(), record_.pluginId}, modify, {});
  if (modify && RecordHasSettings()) {
    for (const ViewDescriptor& view : views_) {
      if (static_cast<uint32_t>(view.pluginId) != record_.pluginId) continue;
      name_->setText(QString::fromStdString(record_.name.CopyText().value_or("")));
      break;
    }
  }

  int chosen = -1;
  for (const ListedMethod& method : ParseMethodList(methods ? methods() : std::string())) {
    methods_->addItem(method.name);
    methodIds_.push_back(method.id);
    if (modify && RecordHasSettings() && method.id == record_.methodId) chosen = methods_->count() - 1;
  }
  methods_->setCurrentIndex(chosen);

  OnTypeChanged();
  connect(types_, &QComboBox::currentIndexChanged, this, &AccountDialog::OnTypeChanged);
}

const ViewDescriptor* AccountDialog::SelectedView() const {
  const int index = types_->currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= views_.size()) return nullptr;
  return &views_[static_cast<size_t>(index)];
}

void AccountDialog::OnTypeChanged() {
  const ViewDescriptor* view = SelectedView();
  if (!view) return;
  configure_->setEnabled(view->needConfiguration != 0);
  const bool own = static_cast<uint32_t>(view->pluginId) == record_.pluginId && RecordHasSettings();
  state_->setText(own ? kMethodConfigured : kMethodNotConfigured);
}

void AccountDialog::Configure() {
  const ViewDescriptor* view = SelectedView();
  if (view && ConfigureSettings(*view, record_.settings)) state_->setText(kMethodConfigured);
}

void AccountDialog::OnOk() {
  if (!RecordHasSettings()) return;
  if (const ViewDescriptor* view = SelectedView()) {
    record_.pluginId = static_cast<uint32_t>(view->pluginId);
    record_.status = 1;
    const QString name = name_->text().left(kMaxAccountName);
    if (name.isEmpty()) return;
    record_.name = records::ByteString::FromText(name.toStdString());
    record_.accountType = records::ByteString::FromText(types_->currentText().toStdString());
  }
  const int method = methods_->currentIndex();
  if (method < 0 || static_cast<size_t>(method) >= methodIds_.size()) return;
  record_.methodId = methodIds_[static_cast<size_t>(method)];
  accept();
}

}  // namespace velmora::tessaly
