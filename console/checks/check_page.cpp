#include "console/checks/check_page.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/checks/check_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/status/list_wait_note.h"
#include "console/status/status_answer.h"
#include "console/status/status_list.h"
#include "console/widgets/button_row.h"
#include "console/widgets/modal_dialog.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace link;

constexpr int kStatusColumn = 1;

ColumnSet ColumnsOf(const CheckKind& kind) {
  return kind.form == CheckForm::kUrl ? ColumnSet::kCheckLink : ColumnSet::kChecks;
}

}  // namespace

QString ShownTarget(const records::ByteString& target) {
  QString text = QString::fromStdString(target.CopyText().value_or(""));
  // scheme://user:password@host...: the password never shows in a list.
  static const QRegularExpression credentials("^([A-Za-z][A-Za-z0-9+.-]*://[^/@:]*):[^/@]*@");
  return text.replace(credentials, "\\1:****@");
}

CheckPage::CheckPage(ConsoleSheet& sheet, const CheckKind& kind)
    : sheet_(sheet),
      kind_(kind),
      list_(new QTreeWidget(this)),
      waiting_(new ListWaitNote(sheet, this)),
      rows_(*list_, [](const CheckFields& check) { return HeaderOf(check).id; }) {
  setObjectName(kind.objectName);
  list_->setObjectName("1008");
  CreateColumns(*list_, ColumnsOf(kind), 400);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(waiting_);
  const PageButton run{kind.runText, "1012", [this] { Run(); }};
  layout->addLayout(ButtonRow(*this,
                              {{"Add...", "1001", [this] { Add(); }},
                               {"Delete...", "1004", [this] { Delete(); }},
                               {"Modify...", "1009", [this] { Modify(); }}},
                              &run));
  sheet_.RegisterPage(kind.pageId, this);
}

CheckPage::~CheckPage() = default;

void CheckPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (columnsSized_) return;
  columnsSized_ = true;
  const std::vector<int> widths = ColumnWidths(ColumnsOf(kind_), list_->viewport()->width());
  for (size_t i = 0; i < widths.size(); ++i) list_->setColumnWidth(static_cast<int>(i), widths[i]);
}

bool CheckPage::WaitingForList() const { return waiting_->Waiting(); }

std::optional<CheckFields> CheckPage::ReadRecord(const link::ProtocolMessage& answer) const {
  if (!answer.HasData()) return std::nullopt;
  persist::LeReader reader = DataReader(answer);
  CheckFields record = NewCheck(kind_);
  ReadCheck(reader, record);
  return record;
}

void CheckPage::OnAnswer(PageMessage message, const link::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kEntryAdded: {
      auto record = ReadRecord(answer);
      if (!record || !TargetOf(*record).HasBytes()) return;
      Row& row = rows_.Append(std::move(*record));
      row.item->setTextAlignment(kStatusColumn, Qt::AlignCenter);
      ShowRow(row);
      return;
    }
    case PageMessage::kEntryModified: {
      auto record = ReadRecord(answer);
      if (!record) return;
      if (Row* row = rows_.Find(HeaderOf(*record).id)) {
        row->record = std::move(*record);
        if (TargetOf(row->record).HasBytes()) ShowRow(*row);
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
        if (HeaderOf(row.record).id != answered->id) continue;
        // A run asked for before a pause can end after it: the row still says the check is paused.
        HeaderOf(row.record).status = answered->status;
        ShowStatusOf(row, HeaderOf(row.record).paused != 0 ? kStatusPaused : answered->status);
      }
      return;
    }
    default:
      return;
  }
}

void CheckPage::ShowRow(Row& row) {
  row.item->setText(0, ShownTarget(TargetOf(row.record)));
  const records::CheckHeader& header = HeaderOf(row.record);
  ShowStatusOf(row, header.paused != 0 ? kStatusPaused : header.status);
}

void CheckPage::ShowStatusOf(Row& row, uint32_t status) {
  ShowStatus(*row.item, kStatusColumn, status, StatusOwner::kCheck);
  // A paused check is white whatever its record's status.
  const records::CheckHeader& header = HeaderOf(row.record);
  ColourRow(*row.item, StatusColour(header.paused != 0 ? 1 : header.status));
}

void CheckPage::OnServiceDisconnected() {
  rows_.Clear();
  waiting_->Reset();
}

std::vector<CheckFields> CheckPage::FailoverChecks() const {
  std::vector<CheckFields> checks;
  for (const Row& row : rows_.All()) {
    if (HeaderOf(row.record).failoverTrigger != 0) checks.push_back(row.record);
  }
  return checks;
}

std::vector<PageEntry> CheckPage::Entries() const {
  std::vector<PageEntry> entries;
  for (const CheckFields& check : FailoverChecks()) {
    const records::CheckHeader& header = HeaderOf(check);
    entries.push_back({TargetOf(check).CopyText().value_or(""), header.failoverKey,
                       static_cast<uint32_t>(header.interval)});
  }
  return entries;
}

void CheckPage::SendId(uint16_t code, uint32_t id) {
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, code, U32Data(id)));
}

void CheckPage::Add() {
  CheckDialog dialog(kind_, NewCheck(kind_), false, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, kind_.add, WriteCheck(dialog.Record())));
}

void CheckPage::Modify() {
  const Row* row = rows_.Selected();
  if (!row) return;
  CheckDialog dialog(kind_, row->record, true, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, kind_.modify, WriteCheck(dialog.Record())));
}

void CheckPage::Delete() {
  const Row* row = rows_.Selected();
  if (!row) return;
  const uint32_t id = HeaderOf(row->record).id;
  if (!ConfirmDelete(this)) return;
  SendId(kind_.remove, id);
}

void CheckPage::Run() {
  Row* row = rows_.Selected();
  if (!row || HeaderOf(row->record).paused != 0) return;
  const uint32_t id = HeaderOf(row->record).id;
  HeaderOf(row->record).status = 1;
  ShowStatusOf(*row, 1);
  SendId(kind_.run, id);
}

}  // namespace velmora::tessaly
