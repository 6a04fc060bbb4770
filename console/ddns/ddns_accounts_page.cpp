/*
 * Lists the service's dynamic-DNS accounts through RecordListPage, keyed by account id, showing
 * name, account type and status, and sends add, modify, delete and run requests whose answers
 * alone change the rows. HaMode answers are stored in haMode_ and applied to every listed row's
 * updateEnabled flag and again to each record sent, so "Force Update!" refuses an account the mode
 * rule disables. Add and Modify run AccountDialog modally and send only what an accepted dialog
 * returns.
 */
#include "console/ddns/ddns_accounts_page.h"

#include <QApplication>
#include <QVBoxLayout>

#include "console/ddns/account_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/widgets/button_row.h"
#include "console/widgets/modal_dialog.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/view_common/message_box.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

// Column 0 holds the name and column 1 the account type.
constexpr int kStatusColumn = 2;

// A ByteString that yields no text shows as an empty string.
QString Text(const records::ByteString& text) { return QString::fromStdString(text.CopyText().value_or("")); }

}  // namespace

void ApplyHaMode(records::DdnsAccountFields& account, int32_t haMode) {
  // An unknown mode leaves the flag as the record brought it; so does a mode for which
  // AccountsUpdatedIn gives no answer.
  if (haMode == kHaModeUnknown) return;
  if (const auto updated = ha::AccountsUpdatedIn(static_cast<uint32_t>(haMode)))
    account.updateEnabled = *updated ? 1 : 0;
}

DdnsAccountsPage::DdnsAccountsPage(ConsoleSheet& sheet)
    : RecordListPage(sheet, kDdnsAccountsPage, "1008", ColumnSet::kDdnsAccounts,
                     [](const records::DdnsAccountFields& account) { return account.id; }) {
  setObjectName("DdnsAccountsPage");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(note_);
  const PageButton force{"Force Update!", "1012", [this] { ForceUpdate(); }};
  layout->addLayout(ButtonRow(*this,
                              {{"Add...", "1001", [this] { Add(); }},
                               {"Delete...", "1009", [this] { Delete(); }},
                               {"Modify...", "1004", [this] { Modify(); }}},
                              &force));
}

void DdnsAccountsPage::OnOtherAnswer(PageMessage message, const wire::ProtocolMessage& answer) {
  // Only HaMode answers are handled here; every other message is ignored.
  if (message != PageMessage::kHaMode) return;
  const auto mode = ReadU32Data(answer);
  // An answer without its u32 leaves haMode_ and the rows unchanged.
  if (!mode) return;
  haMode_ = static_cast<int32_t>(*mode);
  // Rows already listed are recomputed at once under the new mode.
  for (size_t row = 0; row < model_->Count(); ++row) ApplyHaMode(model_->At(static_cast<int>(row)).record, haMode_);
}

void DdnsAccountsPage::Show(Row& row) {
  row.look.SetText(0, Text(row.record.name));
  // A record without an account type leaves column 1 as it was.
  if (row.record.accountType.HasBytes()) row.look.SetText(1, Text(row.record.accountType));
  ShowStatusOf(row);
}

void DdnsAccountsPage::TakeStatus(Row& row, uint32_t status) {
  row.record.status = status;
  ShowStatusOf(row);
}

// The status word of a value that has one; another value leaves the text as it was. The colour
// follows the record's status.
void DdnsAccountsPage::ShowStatusOf(Row& row) {
  const QString word = StatusWord(row.record.status, StatusOwner::kAccount);
  if (!word.isEmpty()) row.look.SetText(kStatusColumn, word);
  row.look.background = StatusColour(row.record.status);
}

void DdnsAccountsPage::OnServiceDisconnected() {
  // Until the next service reports its mode, ApplyHaMode leaves every flag alone.
  haMode_ = kHaModeUnknown;
  RecordListPage::OnServiceDisconnected();
}

std::vector<PageEntry> DdnsAccountsPage::Entries() const {
  std::vector<PageEntry> entries;
  // One entry per row, in model order, carrying only the name; the two numbers stay 0.
  for (const Row& row : model_->All()) entries.push_back({row.record.name.CopyText().value_or(""), 0, 0});
  return entries;
}

void DdnsAccountsPage::SendAccount(uint16_t code, records::DdnsAccountFields record) {
  // The record is a copy, so the flag is set on what is sent, not on the row shown.
  ApplyHaMode(record, haMode_);
  SendRecord(code, record);
}

void DdnsAccountsPage::Add() {
  // A blank record with modify false: the dialog offers the views without preselecting anything.
  AccountDialog dialog(records::DdnsAccountFields{}, false, [this] { return sheet_.MethodListText(); },
                       QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendAccount(MSG_DDNS_ADD, dialog.Record());
}

void DdnsAccountsPage::Modify() {
  const int row = Selected();
  if (row < 0) return;
  // The dialog gets a copy of the row's record; the row itself changes only when the service
  // answers.
  AccountDialog dialog(model_->At(row).record, true, [this] { return sheet_.MethodListText(); },
                       QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendAccount(MSG_DDNS_MODIFY, dialog.Record());
}

void DdnsAccountsPage::Delete() { DeleteSelected(MSG_DDNS_DELETE); }

void DdnsAccountsPage::ForceUpdate() {
  const int row = Selected();
  if (row < 0) return;
  Row& account = model_->At(row);
  // The flag as the record brought it or as ApplyHaMode last set it; 0 stops the request with a
  // message box.
  if (account.record.updateEnabled == 0) {
    view_common::ShowMessageBox(
        {this, kAccountNotUpdatable, "", view_common::BoxIcon::kStop, view_common::BoxButtons::kOk});
    return;
  }
  const uint32_t id = account.record.id;
  // The status shows as unknown and the row is redrawn before the run request goes out; the
  // service's next status replaces it.
  TakeStatus(account, plugins::kStatusUnknown);
  model_->Changed(row);
  SendId(MSG_DDNS_RUN, id);
}

}  // namespace velmora::tessaly
