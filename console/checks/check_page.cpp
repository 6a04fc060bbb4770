#include "console/checks/check_page.h"

#include <QApplication>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "console/checks/check_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/widgets/button_row.h"
#include "console/widgets/modal_dialog.h"
#include "protocol/records/record_ids.h"

namespace velmora::tessaly {

namespace {

constexpr int kStatusColumn = 1;

ColumnSet ColumnsOf(const CheckKind& kind) {
  return kind.form == CheckForm::kUrl ? ColumnSet::kCheckLink : ColumnSet::kChecks;
}

bool Paused(const CheckFields& check) { return HeaderOf(check).paused != 0; }

}  // namespace

QString ShownTarget(const records::ByteString& target) {
  QString text = QString::fromStdString(target.CopyText().value_or(""));
  // scheme://user:password@host...: the password never shows in a list.
  static const QRegularExpression credentials("^([A-Za-z][A-Za-z0-9+.-]*://[^/@:]*):[^/@]*@");
  return text.replace(credentials, "\\1:****@");
}

CheckPage::CheckPage(ConsoleSheet& sheet, const CheckKind& kind)
    : RecordListPage(sheet, kind.pageId, "1008", ColumnsOf(kind),
                     [](const CheckFields& check) { return HeaderOf(check).id; }),
      kind_(kind) {
  setObjectName(kind.objectName);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(note_);
  const PageButton run{kind.runText, "1012", [this] { Run(); }};
  layout->addLayout(ButtonRow(*this,
                              {{"Add...", "1001", [this] { Add(); }},
                               {"Delete...", "1004", [this] { Delete(); }},
                               {"Modify...", "1009", [this] { Modify(); }}},
                              &run));
}

std::optional<CheckFields> CheckPage::Decode(std::span<const uint8_t> bytes) const {
  // Read over a new check of the page's kind, so that a record cut short keeps the kind's
  // defaults (a greeting check's port).
  if (bytes.empty()) return std::nullopt;
  CheckFields record = NewCheck(kind_);
  persist::LeReader reader(bytes);
  ReadCheck(reader, record);
  return record;
}

void CheckPage::Show(Row& row) {
  row.look.SetText(0, ShownTarget(TargetOf(row.record)));
  ShowStatusOf(row);
}

void CheckPage::TakeStatus(Row& row, uint32_t status) {
  HeaderOf(row.record).status = status;
  ShowStatusOf(row);
}

// A paused check says so whatever its status, also when a run asked for before the pause ends
// after it, and is white.
void CheckPage::ShowStatusOf(Row& row) {
  const uint32_t status = HeaderOf(row.record).status;
  const QString word = StatusWord(Paused(row.record) ? kStatusPaused : status, StatusOwner::kCheck);
  if (!word.isEmpty()) row.look.SetText(kStatusColumn, word);
  row.look.background = StatusColour(Paused(row.record) ? records::kCheckNoResult : status);
}

std::vector<CheckFields> CheckPage::FailoverChecks() const {
  std::vector<CheckFields> checks;
  for (const Row& row : model_->All()) {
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

void CheckPage::Add() {
  CheckDialog dialog(kind_, NewCheck(kind_), false, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  Send(kind_.add, WriteCheck(dialog.Record()));
}

void CheckPage::Modify() {
  const int row = Selected();
  if (row < 0) return;
  CheckDialog dialog(kind_, model_->At(row).record, true, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  Send(kind_.modify, WriteCheck(dialog.Record()));
}

void CheckPage::Delete() { DeleteSelected(kind_.remove); }

void CheckPage::Run() {
  const int row = Selected();
  if (row < 0 || Paused(model_->At(row).record)) return;
  const uint32_t id = HeaderOf(model_->At(row).record).id;
  TakeStatus(model_->At(row), records::kCheckNoResult);
  model_->Changed(row);
  SendId(kind_.run, id);
}

}  // namespace velmora::tessaly
