#include "console/ddns/ddns_accounts_page.h"

#include <QApplication>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/ddns/account_dialog.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/sheet/console_sheet.h"
#include "console/status/list_wait_note.h"
#include "console/status/status_answer.h"
#include "console/status/status_list.h"
#include "console/widgets/button_row.h"
#include "console/widgets/message_box.h"
#include "console/widgets/modal_dialog.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace link;

constexpr int kStatusColumn = 2;

std::optional<records::DdnsAccountFields> ReadRecord(const ProtocolMessage& answer) {
  if (!answer.HasData()) return std::nullopt;
  persist::LeReader reader = DataReader(answer);
  records::DdnsAccountFields fields;
  records::ReadFields(reader, fields);
  return fields;
}

QString Text(const records::ByteString& text) { return QString::fromStdString(text.CopyText().value_or("")); }

}  // namespace

void ApplyHaMode(records::DdnsAccountFields& account, int32_t haMode) {
  switch (haMode) {
    case monitor::HA_MODE_STANDBY:
    case monitor::HA_MODE_OFFLINE: account.updateEnabled = 0; break;
    case monitor::HA_MODE_STANDALONE:
    case monitor::HA_MODE_ACTIVE:
    case monitor::HA_MODE_TAKEN_OVER: account.updateEnabled = 1; break;
    default: break;
  }
}

DdnsAccountsPage::DdnsAccountsPage(ConsoleSheet& sheet)
    : sheet_(sheet),
      list_(new QTreeWidget(this)),
      waiting_(new ListWaitNote(sheet, this)),
      rows_(*list_, [](const records::DdnsAccountFields& account) { return account.id; }) {
  setObjectName("DdnsAccountsPage");
  list_->setObjectName("1008");
  CreateColumns(*list_, ColumnSet::kDdnsAccounts, 400);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(waiting_);
  const PageButton force{"Force Update!", "1012", [this] { ForceUpdate(); }};
  layout->addLayout(ButtonRow(*this,
                              {{"Add...", "1001", [this] { Add(); }},
                               {"Delete...", "1009", [this] { Delete(); }},
                               {"Modify...", "1004", [this] { Modify(); }}},
                              &force));
  sheet_.RegisterPage(kDdnsAccountsPage, this);
}

DdnsAccountsPage::~DdnsAccountsPage() = default;

void DdnsAccountsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (columnsSized_) return;
  columnsSized_ = true;
  const std::vector<int> widths = ColumnWidths(ColumnSet::kDdnsAccounts, list_->viewport()->width());
  for (size_t i = 0; i < widths.size(); ++i) list_->setColumnWidth(static_cast<int>(i), widths[i]);
}

bool DdnsAccountsPage::WaitingForList() const { return waiting_->Waiting(); }

void DdnsAccountsPage::OnAnswer(PageMessage message, const link::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kEntryAdded: {
      auto record = ReadRecord(answer);
      if (!record || !record->name.HasBytes()) return;
      Row& row = rows_.Append(std::move(*record));
      for (int column = 1; column <= kStatusColumn; ++column) row.item->setTextAlignment(column, Qt::AlignCenter);
      ShowRow(row);
      return;
    }
    case PageMessage::kEntryModified: {
      auto record = ReadRecord(answer);
      if (!record) return;
      if (Row* row = rows_.Find(record->id)) {
        row->record = std::move(*record);
        if (row->record.name.HasBytes()) ShowRow(*row);
      }
      return;
    }
    case PageMessage::kEntryDeleted: {
      if (const auto id = ReadIdentifier(answer)) rows_.Remove(*id);
      return;
    }
    case PageMessage::kEntryStatus: {
      const auto answered = ReadStatusAnswer(answer);
      if (!answered) return;
      for (Row& row : rows_.All()) {
        if (row.record.id != answered->id) continue;
        row.record.status = answered->status;
        ShowStatusOf(row);
      }
      return;
    }
    case PageMessage::kHaMode: {
      const auto mode = ReadU32Data(answer);
      if (!mode) return;
      haMode_ = static_cast<int32_t>(*mode);
      for (Row& row : rows_.All()) ApplyHaMode(row.record, haMode_);
      return;
    }
    default:
      return;
  }
}

void DdnsAccountsPage::ShowRow(Row& row) {
  row.item->setText(0, Text(row.record.name));
  if (row.record.accountType.HasBytes()) row.item->setText(1, Text(row.record.accountType));
  ShowStatusOf(row);
}

void DdnsAccountsPage::ShowStatusOf(Row& row) {
  ShowStatus(*row.item, kStatusColumn, row.record.status, StatusOwner::kAccount);
  ColourRow(*row.item, StatusColour(row.record.status));
}

void DdnsAccountsPage::OnServiceDisconnected() {
  haMode_ = kHaModeUnknown;
  rows_.Clear();
  waiting_->Reset();
}

std::vector<records::DdnsAccountFields> DdnsAccountsPage::Accounts() const {
  std::vector<records::DdnsAccountFields> accounts;
  for (const Row& row : rows_.All()) accounts.push_back(row.record);
  return accounts;
}

std::vector<PageEntry> DdnsAccountsPage::Entries() const {
  std::vector<PageEntry> entries;
  for (const auto& account : Accounts()) entries.push_back({account.name.CopyText().value_or(""), 0, 0});
  return entries;
}

void DdnsAccountsPage::SendRecord(uint16_t code, records::DdnsAccountFields record) {
  ApplyHaMode(record, haMode_);
  persist::LeWriter writer;
  records::WriteFields(writer, record);
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, code, writer.Take()));
}

namespace {

MethodListSource MethodsOf(ConsoleSheet& sheet) {
  return [&sheet] {
    auto* page = dynamic_cast<IpDetectionPage*>(sheet.FindPage(kIpDetectionPage));
    return page ? page->MethodListText() : std::string();
  };
}

}  // namespace

void DdnsAccountsPage::Add() {
  AccountDialog dialog(records::DdnsAccountFields{}, false, MethodsOf(sheet_), QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendRecord(MSG_DDNS_ADD, dialog.Record());
}

void DdnsAccountsPage::Modify() {
  const Row* row = rows_.Selected();
  if (!row) return;
  AccountDialog dialog(row->record, true, MethodsOf(sheet_), QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendRecord(MSG_DDNS_MODIFY, dialog.Record());
}

void DdnsAccountsPage::Delete() {
  const Row* row = rows_.Selected();
  if (!row) return;
  const uint32_t id = row->record.id;
  if (!ConfirmDelete(this)) return;
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_DDNS_DELETE, U32Data(id)));
}

void DdnsAccountsPage::ForceUpdate() {
  Row* row = rows_.Selected();
  if (!row) return;
  if (row->record.updateEnabled == 0) {
    ShowMessageBox({this, kAccountNotUpdatable, "", BoxIcon::kStop, BoxButtons::kOk});
    return;
  }
  const uint32_t id = row->record.id;
  row->record.status = 1;
  ShowStatusOf(*row);
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_DDNS_RUN, U32Data(id)));
}

}  // namespace velmora::tessaly
