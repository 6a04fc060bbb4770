/*
 * Builds two modal dialogs for one target server of a standby. The first edits a copy of the
 * target: its name, its fail-over procedure, its DNS account or its address and mask, and its
 * bound checks. The second picks one check of a given kind together with an error threshold. Both
 * fill their lists as data arrives: ForwardToPage on the sheet calls OnEntry once for each entry
 * of the page asked for. Adding a check runs the pick dialog, appends its result to the copy, then
 * asks that kind's page again with adding_ and pendingKey_ set, so only the new check gets a row.
 */
#include "console/ha/target_config_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "console/sheet/console_sheet.h"
#include "console/sheet/page_messages.h"
#include "console/status/status_list.h"
#include "plugins/view_common/typed_value.h"
#include "console/widgets/button_row.h"
#include "console/widgets/form_dialog.h"
#include "console/widgets/modal_dialog.h"
#include "plugins/view_common/ip_address_edit.h"
#include "plugins/view_common/message_box.h"

namespace velmora::tessaly {

namespace {

constexpr const char* kThresholdLabel = "Number of consecutiv errors:";

// One entry for each check kind: its page id, the text offered in the "Type:" combo, and the
// prefix put before its rows in the target's event list.
struct CheckKind {
  uint32_t pageId;
  const char* name;    // in the "Type:" combo
  const char* prefix;  // of the rows
};

// The combo lists the kinds in this order, and each combo item's data is the page id, which
// AddEvent reads back.
constexpr CheckKind kCheckKinds[] = {
    {kIcmpPingPage, "ICMP Ping", "[ICMP] "},  {kCheckLinkPage, "Check HTTP", "[HTTP] "},
    {kCheckFtpPage, "Check FTP", "[FTP] "},   {kCheckPop3Page, "Check POP3", "[POP3] "},
    {kCheckImapPage, "Check IMAP", "[IMAP] "}, {kCheckSmtpPage, "Check SMTP", "[SMTP] "},
};

// Combo index i is stored as target_.procedure = i, and OnProcedureChanged and OnOk compare the
// index with ha::FAILOVER_DNS and ha::FAILOVER_ADD_IP, so this order has to follow those
// constants.
constexpr const char* kProcedures[] = {"Use DNS account in failover", "Add IP to client production interface",
                                       "Query client for IP at connect time"};

// The item data role that holds each row's failoverKey; OnOk and DeleteEvent read the key back
// from it.
constexpr uint32_t kKeyRole = Qt::UserRole;

// The flat, single-selection, two-column list used both for the checks offered and for the events
// already bound; `second` names the second column.
QTreeWidget* EventList(QWidget* parent, const QString& second) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName("1008");
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  list->setHeaderLabels({"Event", second});
  list->setColumnWidth(0, 260);
  return list;
}

// Cuts the text to maxBytes bytes, so 200 bytes typed with maxBytes 127 keeps the first 127.
std::string TextOf(const QLineEdit& edit, size_t maxBytes) {
  std::string text = edit.text().toStdString();
  if (text.size() > maxBytes) text.resize(maxBytes);
  return text;
}

}  // namespace

// Callers test *prefix == '\0' on the empty result to reject pages that are no check kind.
const char* CheckKindPrefix(uint32_t pageId) {
  for (const CheckKind& kind : kCheckKinds) {
    if (kind.pageId == pageId) return kind.prefix;
  }
  return "";
}

// --- Add event ---

AddEventDialog::AddEventDialog(ConsoleSheet* sheet, int32_t pageId, QWidget* parent)
    : QDialog(parent), pageId_(pageId) {
  setWindowTitle("Add event");
  setObjectName("AddEventDialog");
  auto* layout = new QVBoxLayout(this);
  list_ = EventList(this, "Interval");
  layout->addWidget(list_, 1);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  threshold_ = AddFormEdit(*form, kThresholdLabel, "1002");
  threshold_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), threshold_));
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &AddEventDialog::OnOk);
  resize(420, 320);
  // With a null sheet or a negative page id nothing is asked for. The list then stays empty and OK
  // never accepts, because no row can be selected.
  if (sheet && pageId >= 0) {
    sheet->ForwardToPage(static_cast<uint32_t>(pageId), this,
                         [this](uint32_t id, const PageEntry& entry) { OnEntry(id, entry); });
  }
}

void AddEventDialog::OnEntry(uint32_t pageId, const PageEntry& entry) {
  // Entries from a page that is no check kind, and entries without text, get no row. Each row
  // stores the entry's failoverKey for OnOk.
  if (*CheckKindPrefix(pageId) == '\0' || entry.text.empty()) return;
  auto* row = new QTreeWidgetItem(
      list_, QStringList{QString::fromStdString(entry.text), QString::number(entry.intervalMinutes)});
  row->setData(0, kKeyRole, entry.failoverKey);
}

void AddEventDialog::OnOk() {
  const QTreeWidgetItem* row = list_->currentItem();
  // With no row selected, or a threshold that TypedNumber rejects, OK returns and the dialog stays
  // open.
  if (SelectedRow(*list_) < 0) return;
  const auto threshold = view_common::TypedNumber(*threshold_, kThresholdLabel, plugins::kFromOneRange, this);
  if (!threshold) return;
  result_.key = row->data(0, kKeyRole).toUInt();
  result_.threshold = static_cast<uint32_t>(*threshold);
  // checkKind is the page the list came from. -1 cannot reach this line, because an empty list has
  // no selection.
  result_.checkKind = static_cast<uint32_t>(pageId_);
  accept();
}

// --- Target configuration ---

TargetConfigDialog::TargetConfigDialog(ConsoleSheet* sheet, ha::MonitoredServer target, QWidget* parent)
    : QDialog(parent), sheet_(sheet), target_(std::move(target)) {
  setWindowTitle("Target configuration");
  setObjectName("TargetConfigDialog");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  name_ = AddFormEdit(*form, "Computer ID:", "1002");
  // OnOk also cuts the name to 127 bytes before storing it in the 128-byte field.
  name_->setMaxLength(127);
  procedure_ = new QComboBox(this);
  procedure_->setObjectName("1029");
  for (const char* text : kProcedures) procedure_->addItem(text);
  form->addRow("Failover procedure:", procedure_);
  account_ = new QComboBox(this);
  account_->setObjectName("1000");
  form->addRow("DNS account:", account_);
  address_ = new view_common::IpAddressEdit(this);
  address_->setObjectName("1030");
  form->addRow("IP to impersonate:", address_);
  mask_ = new view_common::IpAddressEdit(this);
  mask_->setObjectName("1035");
  form->addRow("Mask:", mask_);

  auto* group = new QGroupBox("Events selected:", this);
  auto* groupLayout = new QVBoxLayout(group);
  events_ = EventList(group, "No of errors");
  groupLayout->addWidget(events_, 1);
  auto* row = new QHBoxLayout;
  kind_ = new QComboBox(group);
  kind_->setObjectName("1018");
  for (const CheckKind& kind : kCheckKinds) kind_->addItem(kind.name, kind.pageId);
  // No kind is preselected, so AddEvent does nothing until one is picked.
  kind_->setCurrentIndex(-1);
  auto* add = new QPushButton("Add...", group);
  add->setObjectName("1001");
  auto* remove = new QPushButton("Delete...", group);
  remove->setObjectName("1004");
  row->addWidget(new QLabel("Type:", group));
  row->addWidget(kind_, 1);
  row->addWidget(add);
  row->addWidget(remove);
  groupLayout->addLayout(row);
  layout->addWidget(group, 1);
  connect(AddOkCancel(*this, *layout), &QDialogButtonBox::accepted, this, &TargetConfigDialog::OnOk);
  connect(add, &QPushButton::clicked, this, &TargetConfigDialog::AddEvent);
  connect(remove, &QPushButton::clicked, this, &TargetConfigDialog::DeleteEvent);
  resize(480, 460);

  // A stored procedure outside kProcedures shows no selection. For example, 5 gives index -1, and
  // OnOk refuses until a procedure is chosen.
  const int procedure = target_.procedure < std::size(kProcedures) ? static_cast<int>(target_.procedure) : -1;
  procedure_->setCurrentIndex(procedure);
  // The stored address and mask are shown only for the two address procedures; for the DNS
  // procedure both edits stay blank.
  if (target_.procedure == ha::FAILOVER_ADD_IP || target_.procedure == ha::FAILOVER_QUERY_IP) {
    address_->SetAddressOrBlank(target_.address);
    mask_->SetAddressOrBlank(target_.mask);
  }
  // setCurrentIndex ran before this connect, so the explicit call below applies the enabling for
  // the initial procedure.
  connect(procedure_, &QComboBox::currentIndexChanged, this, &TargetConfigDialog::OnProcedureChanged);
  OnProcedureChanged();
  name_->setText(QString::fromStdString(target_.Name()));
  // Accounts are always asked for. The check pages are asked for only when checks are bound,
  // because OnEntry makes rows only for bound keys.
  AskPage(kDdnsAccountsPage);
  if (!target_.boundChecks.empty()) {
    for (const CheckKind& kind : kCheckKinds) AskPage(kind.pageId);
  }
}

void TargetConfigDialog::AskPage(uint32_t pageId) {
  // Without a sheet the account combo and the event list stay empty.
  if (!sheet_) return;
  sheet_->ForwardToPage(pageId, this, [this](uint32_t id, const PageEntry& entry) { OnEntry(id, entry); });
}

void TargetConfigDialog::OnProcedureChanged() {
  // The query procedure enables none of the three fields. Only the DNS procedure enables the
  // account combo, and only the add-IP procedure enables the address and mask.
  const int procedure = procedure_->currentIndex();
  account_->setEnabled(procedure == ha::FAILOVER_DNS);
  address_->setEnabled(procedure == ha::FAILOVER_ADD_IP);
  mask_->setEnabled(procedure == ha::FAILOVER_ADD_IP);
}

void TargetConfigDialog::OnEntry(uint32_t pageId, const PageEntry& entry) {
  if (pageId == kDdnsAccountsPage) {
    // A name that does not fit the target's field could never name the account: not offered.
    if (entry.text.empty() || entry.text.size() > 127) return;
    account_->addItem(QString::fromStdString(entry.text));
    const QString wanted = QString::fromStdString(ha::FieldText(target_.dnsAccount));
    // Runs again after each account is added. With no stored account the first item is chosen;
    // otherwise the first item that starts with the stored name, or -1 until one arrives. For
    // example, stored "home" with items "office" and "home-dns" gives 1.
    account_->setCurrentIndex(wanted.isEmpty() ? 0 : account_->findText(wanted, Qt::MatchStartsWith));
    return;
  }
  const char* prefix = CheckKindPrefix(pageId);
  if (*prefix == '\0') return;
  const uint32_t key = entry.failoverKey;
  if (adding_) {
    // Only the check just bound is added; the first entry of it ends the wait.
    if (key != pendingKey_) return;
    pendingKey_ = 0;
  }
  // Entries for checks not bound to this target, and entries without text, are skipped. The second
  // column shows the bound threshold, not the page's interval.
  const auto bound = std::find_if(target_.boundChecks.begin(), target_.boundChecks.end(),
                                  [&](const ha::BoundCheck& check) { return check.key == key; });
  if (bound == target_.boundChecks.end() || entry.text.empty()) return;
  auto* row = new QTreeWidgetItem(
      events_, QStringList{QString(prefix) + QString::fromStdString(entry.text), QString::number(bound->threshold)});
  row->setData(0, kKeyRole, key);
}

void TargetConfigDialog::AddEvent() {
  if (kind_->currentIndex() < 0) return;
  // The item data is the kind's page id, set from kCheckKinds in the constructor.
  const auto pageId = static_cast<int32_t>(kind_->currentData().toUInt());
  AddEventDialog dialog(sheet_, pageId, QApplication::activeWindow());
  // Cleared before the modal loop, so entries reaching this dialog meanwhile become ordinary
  // bound-check rows and are not matched against an old pendingKey_.
  adding_ = false;
  if (RunModal(dialog) != QDialog::Accepted) return;
  const ha::BoundCheck chosen = dialog.Result();
  // A key that is already bound is refused with a message box, and the copy stays unchanged.
  for (const ha::BoundCheck& check : target_.boundChecks) {
    if (check.key != chosen.key) continue;
    view_common::ShowMessageBox({this, "The event is allready selected!", "Error", view_common::BoxIcon::kInformation,
                                 view_common::BoxButtons::kOk});
    return;
  }
  // Key and check are stored before the page is asked again, because OnEntry makes a row only for
  // a bound key equal to pendingKey_. With chosen key 7, only the entry with key 7 gives a row.
  pendingKey_ = chosen.key;
  target_.boundChecks.push_back(chosen);
  adding_ = true;
  AskPage(static_cast<uint32_t>(pageId));
}

void TargetConfigDialog::DeleteEvent() {
  QTreeWidgetItem* row = events_->currentItem();
  if (SelectedRow(*events_) < 0) return;
  if (!ConfirmDelete(this)) return;
  // The row's stored key finds the bound check. If nothing matches, both the row and the copy are
  // left as they are.
  const uint32_t key = row->data(0, kKeyRole).toUInt();
  const auto bound = std::find_if(target_.boundChecks.begin(), target_.boundChecks.end(),
                                  [&](const ha::BoundCheck& check) { return check.key == key; });
  if (bound == target_.boundChecks.end()) return;
  target_.boundChecks.erase(bound);
  delete row;
}

void TargetConfigDialog::OnOk() {
  const std::string name = TextOf(*name_, 127);
  // Each refusal below returns without accept, so the dialog stays open; an empty name is refused
  // without a message.
  if (name.empty()) return;
  target_.name = ha::MakeField<128>(name);
  const int procedure = procedure_->currentIndex();
  if (procedure < 0) return;
  target_.procedure = static_cast<uint32_t>(procedure);
  // For the query procedure neither the account nor the address edits are read, and the copy keeps
  // its stored values.
  if (procedure == ha::FAILOVER_DNS) {
    if (account_->currentIndex() < 0) return;
    target_.dnsAccount = ha::MakeField<128>(account_->currentText().toStdString());
  } else if (procedure == ha::FAILOVER_ADD_IP) {
    // Without an address nothing happens; a half-typed address or mask is named. A blank mask
    // is 0.
    if (!view_common::AddressTypedWhole(*address_, "IP to impersonate:", this)) return;
    const auto address = address_->CompleteAddress();
    if (!address || !view_common::AddressTypedWhole(*mask_, "Mask:", this)) return;
    target_.address = *address;
    target_.mask = mask_->CompleteAddress().value_or(0);
  }
  accept();
}

}  // namespace velmora::tessaly
