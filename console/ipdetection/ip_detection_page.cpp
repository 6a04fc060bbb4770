/*
 * Lists the service's IP detection methods through the generic RecordListPage, whose row key here
 * is the plug-in id. Add, Modify, Delete and Check IP only send requests; rows change when the
 * service's answers come back through the base class. Last-IP notices set the address column of
 * every row with the method's id. Interface-list answers are kept for the dialog's local-interface
 * view until the connection ends.
 */
#include "console/ipdetection/ip_detection_page.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "console/ipdetection/ip_detection_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/widgets/button_row.h"
#include "console/widgets/modal_dialog.h"
#include "protocol/records/item_notices.h"
#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

constexpr int kAddressColumn = 1;

QString NameOf(const records::IpDetectionMethodFields& record) {
  return QString::fromStdString(record.name.CopyText().value_or(""));
}

}  // namespace

IpDetectionPage::IpDetectionPage(ConsoleSheet& sheet)
    : RecordListPage(sheet, kIpDetectionPage, "1008", ColumnSet::kIpDetection,
                     [](const records::IpDetectionMethodFields& method) { return method.pluginId; }) {
  setObjectName("IpDetectionPage");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Selected \"IP Detection Methods\"", this));
  layout->addWidget(list_, 1);
  layout->addWidget(note_);
  const PageButton check{"Check IP!", "1012", [this] { CheckIp(); }};
  layout->addLayout(ButtonRow(*this,
                              {{"Add...", "1001", [this] { Add(); }},
                               {"Delete...", "1004", [this] { Delete(); }},
                               {"Modify...", "1009", [this] { Modify(); }}},
                              &check));
}

// A new row shows no address until the service reports one; detection rows are always white.
void IpDetectionPage::Show(Row& row) {
  row.look.SetText(0, NameOf(row.record));
  row.look.SetText(kAddressColumn, kNoAddressYet);
  row.look.background = QColor(Qt::white);
}

void IpDetectionPage::OnOtherAnswer(PageMessage message, const wire::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kLastIp: {
      const auto notice = records::ReadLastAddressNotice(answer.Data());
      if (!notice) return;
      // The notice text is cut to kMaxAddressText bytes and read as Latin-1.
      const QString shown = QString::fromLatin1(notice->text.substr(0, kMaxAddressText));
      // Every row that carries this method id is updated and reported as changed; an unknown id
      // changes nothing.
      for (const int row : model_->RowsOf(notice->methodId)) {
        model_->At(row).look.SetText(kAddressColumn, shown);
        model_->Changed(row);
      }
      return;
    }
    case PageMessage::kIflistIpDetection:
      // The list is reset first, so an answer without data leaves no list and an answer with data
      // replaces the old one whole.
      interfaces_.reset();
      if (answer.HasData()) interfaces_.emplace(answer.Data().begin(), answer.Data().end());
      return;
    default:
      return;
  }
}

void IpDetectionPage::OnServiceDisconnected() {
  // The interface list is cleared together with the base class's own handling, so nothing is
  // offered until the next connection sends a list.
  interfaces_.reset();
  RecordListPage::OnServiceDisconnected();
}

std::string IpDetectionPage::MethodListText() const {
  std::string text;
  for (const Row& row : model_->All()) {
    const auto name = row.record.name.CopyText();
    // Unnamed records and names that cannot be read are skipped. For example, "web" with id 12 and
    // "router" with id 3 give "web\t12\nrouter\t3\n" followed by a zero byte.
    if (!row.record.name.HasBytes() || !name) continue;
    text += *name + "\t" + std::to_string(row.record.pluginId) + "\n";
  }
  if (!text.empty()) text += '\0';
  return text;
}

void IpDetectionPage::RunDialog(records::IpDetectionMethodFields record, bool modify, uint16_t code) {
  // The interface callback returns interfaces_ as held at each call, so a list that arrives while
  // the dialog is open is still seen.
  IpDetectionDialog dialog(
      std::move(record), modify, [this](const QString& name) { return FindListedName(name); },
      [this] { return interfaces_; }, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  // Only an accepted dialog sends its record; the row keeps its old record until the service
  // answers.
  SendRecord(code, dialog.Record());
}

void IpDetectionPage::Add() { RunDialog(records::IpDetectionMethodFields{}, false, MSG_IPDET_ADD); }

void IpDetectionPage::Modify() {
  const int row = Selected();
  if (row < 0) return;
  RunDialog(model_->At(row).record, true, MSG_IPDET_MODIFY);
}

void IpDetectionPage::Delete() { DeleteSelected(MSG_IPDET_DELETE); }

void IpDetectionPage::CheckIp() {
  const int row = Selected();
  if (row < 0) return;
  // The address is reset before the run request, so the row shows kNoAddressYet until a new
  // last-IP notice arrives.
  model_->At(row).look.SetText(kAddressColumn, kNoAddressYet);
  model_->Changed(row);
  SendId(MSG_IPDET_RUN, model_->At(row).record.pluginId);
}

}  // namespace velmora::tessaly
