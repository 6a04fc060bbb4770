/*
 * Builds the account dialog around a ViewPicker of update views, with the name row placed above
 * the picker's combo and the IP detection method combo below it, and turns the sheet's method list
 * text into ListedMethod entries. The dialog edits only its own copy of the record; on OK it
 * copies the chosen view's plugin id and text, the cut name and the chosen method's id into that
 * copy and accepts, and the caller then reads Record(). methodIds_ runs parallel to the combo's
 * items, so a combo index maps straight to an id.
 */
#include "console/ddns/account_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/viewhost/view_picker.h"
#include "console/widgets/form_dialog.h"
#include "console/widgets/number_text.h"
#include "plugins/common/plugin_ids.h"
#include "protocol/records/text_lengths.h"

namespace velmora::tessaly {

std::vector<ListedMethod> ParseMethodList(std::string_view text) {
  std::vector<ListedMethod> methods;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The rest of the text starts after the line feed; with none left the loop ends after this
    // line. Example: "a\t1\nb\t2" gives the line "a\t1", then "b\t2" as the whole last line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The text's closing zero is no part of its last line.
    if (const size_t zero = line.find('\0'); zero != std::string_view::npos) line = line.substr(0, zero);
    const size_t tab = line.find('\t');
    if (line.empty() || tab == std::string_view::npos) continue;
    // Only the text after the first tab is the id, so "dhcp\t7" gives the name "dhcp" and id 7;
    // SignedNumber's result is cast to uint32_t.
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
  auto* groupLayout = new QVBoxLayout(group);
  picker_ = new ViewPicker(ViewKind::kUpdate, {record_.settings, record_.pluginId}, kAccountNotConfigured,
                           "Select account:", group);
  groupLayout->addWidget(picker_);
  name_ = new QLineEdit;
  name_->setObjectName("1002");
  picker_->AddRowAbove("Account name:", name_);
  methods_ = new QComboBox;
  methods_->setObjectName("1018");
  picker_->AddRow("Select IP detection method:", methods_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  QDialogButtonBox* buttons = AddOkCancel(*this, *layout);
  connect(buttons, &QDialogButtonBox::accepted, this, &AccountDialog::OnOk);
  SetTabChain({name_, &picker_->Combo(), methods_, &picker_->ConfigureButton()});
  setMinimumWidth(380);

  // Every update view is offered; Modify selects the account's own and shows its name.
  const bool ownSettings = modify && record_.settings.HasBytes();
  picker_->Offer(modify, {});
  // The name is filled in only when the picker reports the chosen view as configured.
  if (ownSettings && picker_->ConfiguredForChosen()) {
    name_->setText(QString::fromStdString(record_.name.CopyText().value_or("")));
  }

  // -1 leaves the combo with no current item unless a listed id equals the record's methodId; with
  // duplicate ids the last match wins.
  int chosen = -1;
  // Without a source the list is empty, so no method can be chosen and OK never accepts.
  for (const ListedMethod& method : ParseMethodList(methods ? methods() : std::string())) {
    methods_->addItem(method.name);
    methodIds_.push_back(method.id);
    if (ownSettings && method.id == record_.methodId) chosen = methods_->count() - 1;
  }
  methods_->setCurrentIndex(chosen);
}

void AccountDialog::OnOk() {
  // While the record holds no settings bytes, OK does nothing and the dialog stays open.
  if (!record_.settings.HasBytes()) return;
  if (const ViewDescriptor* view = picker_->Chosen()) {
    record_.pluginId = static_cast<uint32_t>(view->pluginId);
    record_.status = plugins::kStatusUnknown;
    // The name is cut to kMaxNameText characters; an empty one keeps the dialog open, but the
    // plugin id and status set just above stay in record_.
    const QString name = name_->text().left(records::kMaxNameText);
    if (name.isEmpty()) return;
    record_.name = records::ByteString::FromText(name.toStdString());
    record_.accountType = records::ByteString::FromText(picker_->ChosenText().toStdString());
  }
  const int method = methods_->currentIndex();
  // No choice, or an index outside methodIds_, keeps the dialog open.
  if (method < 0 || static_cast<size_t>(method) >= methodIds_.size()) return;
  record_.methodId = methodIds_[static_cast<size_t>(method)];
  accept();
}

}  // namespace velmora::tessaly
