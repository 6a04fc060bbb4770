#include "console/ipdetection/ip_detection_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/ipdetection/ip_detection_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/status/status_list.h"
#include "console/widgets/message_box.h"
#include "console/widgets/modal_dialog.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace link;

std::optional<records::IpDetectionMethodFields> ReadRecord(const ProtocolMessage& answer) {
  if (!answer.HasData()) return std::nullopt;
  persist::LeReader reader = DataReader(answer);
  records::IpDetectionMethodFields fields;
  records::ReadFields(reader, fields);
  return fields;
}

QString NameOf(const records::IpDetectionMethodFields& record) {
  return QString::fromStdString(record.name.CopyText().value_or(""));
}

}  // namespace

IpDetectionPage::IpDetectionPage(ConsoleSheet& sheet) : sheet_(sheet) {
  setObjectName("IpDetectionPage");
  list_ = new QTreeWidget(this);
  list_->setObjectName("1008");
  CreateColumns(*list_, ColumnSet::kIpDetection, 400);
  auto* add = new QPushButton("Add...", this);
  add->setObjectName("1001");
  auto* remove = new QPushButton("Delete...", this);
  remove->setObjectName("1004");
  auto* modify = new QPushButton("Modify...", this);
  modify->setObjectName("1009");
  auto* check = new QPushButton("Check IP!", this);
  check->setObjectName("1012");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Selected \"IP Detection Methods\"", this));
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {add, remove, modify}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(check);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, &IpDetectionPage::Add);
  connect(remove, &QPushButton::clicked, this, &IpDetectionPage::Delete);
  connect(modify, &QPushButton::clicked, this, &IpDetectionPage::Modify);
  connect(check, &QPushButton::clicked, this, &IpDetectionPage::CheckIp);
  sheet_.RegisterPage(kIpDetectionPage, this);
}

IpDetectionPage::~IpDetectionPage() = default;

void IpDetectionPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (columnsSized_) return;
  columnsSized_ = true;
  const std::vector<int> widths = ColumnWidths(ColumnSet::kIpDetection, list_->viewport()->width());
  for (size_t i = 0; i < widths.size(); ++i) list_->setColumnWidth(static_cast<int>(i), widths[i]);
}

void IpDetectionPage::OnAnswer(PageMessage message, const link::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kEntryAdded: {
      const auto record = ReadRecord(answer);
      if (!record || !record->name.HasBytes()) return;
      auto* item = new QTreeWidgetItem(list_, QStringList{NameOf(*record), kNoAddressYet});
      item->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
      ColourRow(*item, StatusColour(1));  // detection rows are always white
      rows_.push_back({item, *record});
      return;
    }
    case PageMessage::kEntryModified: {
      const auto record = ReadRecord(answer);
      if (!record) return;
      if (Row* row = FindRow(record->pluginId)) row->record = *record;
      return;
    }
    case PageMessage::kEntryDeleted: {
      const auto id = ReadIdentifier(answer);
      if (!id) return;
      for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (it->record.pluginId != *id) continue;
        delete it->item;
        rows_.erase(it);
        return;
      }
      return;
    }
    case PageMessage::kLastIp: {
      persist::LeReader reader = DataReader(answer);
      uint32_t id = 0;
      if (!reader.ReadU32(id)) return;
      std::string text;
      reader.ReadFixedText(reader.Remaining(), text);
      const QString shown = QString::fromLatin1(text.substr(0, kMaxAddressText));
      for (Row& row : rows_) {
        if (row.record.pluginId == id) row.item->setText(1, shown);
      }
      return;
    }
    case PageMessage::kIflistIpDetection:
      interfaces_.reset();
      if (answer.HasData()) interfaces_.emplace(answer.Data().begin(), answer.Data().end());
      return;
    default:
      return;
  }
}

void IpDetectionPage::OnServiceDisconnected() {
  interfaces_.reset();
  ClearRows();
}

void IpDetectionPage::ClearRows() {
  rows_.clear();
  list_->clear();
}

IpDetectionPage::Row* IpDetectionPage::FindRow(uint32_t pluginId) {
  for (Row& row : rows_) {
    if (row.record.pluginId == pluginId) return &row;
  }
  return nullptr;
}

IpDetectionPage::Row* IpDetectionPage::SelectedRow() {
  const QTreeWidgetItem* current = list_->currentItem();
  if (!current || !current->isSelected()) return nullptr;
  for (Row& row : rows_) {
    if (row.item == current) return &row;
  }
  return nullptr;
}

const records::IpDetectionMethodFields* IpDetectionPage::RecordOf(const QTreeWidgetItem* item) const {
  for (const Row& row : rows_) {
    if (row.item == item) return &row.record;
  }
  return nullptr;
}

bool IpDetectionPage::FindListedName(const QString& name) const {
  for (const Row& row : rows_) {
    if (row.item->text(0).compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

std::string IpDetectionPage::MethodListText() const {
  std::string text;
  for (const Row& row : rows_) {
    const auto name = row.record.name.CopyText();
    if (!row.record.name.HasBytes() || !name) continue;
    text += *name + "\t" + std::to_string(row.record.pluginId) + "\n";
  }
  if (!text.empty()) text += '\0';
  return text;
}

void IpDetectionPage::SendRecord(uint16_t code, const records::IpDetectionMethodFields& record) {
  persist::LeWriter writer;
  records::WriteFields(writer, record);
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, code, writer.Take()));
}

void IpDetectionPage::SendId(uint16_t code, uint32_t id) {
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, code, U32Data(id)));
}

void IpDetectionPage::Add() {
  IpDetectionDialog dialog(records::IpDetectionMethodFields{}, false, this, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendRecord(MSG_IPDET_ADD, dialog.Record());
}

void IpDetectionPage::Modify() {
  const Row* row = SelectedRow();
  if (!row) return;
  IpDetectionDialog dialog(row->record, true, this, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendRecord(MSG_IPDET_MODIFY, dialog.Record());
}

void IpDetectionPage::Delete() {
  const Row* row = SelectedRow();
  if (!row) return;
  const uint32_t id = row->record.pluginId;
  if (ShowMessageBox({this, "Do you want to delete the selected item?", "", BoxIcon::kExclamation,
                      BoxButtons::kYesNo}) != BoxAnswer::kYes) {
    return;
  }
  SendId(MSG_IPDET_DELETE, id);
}

void IpDetectionPage::CheckIp() {
  Row* row = SelectedRow();
  if (!row) return;
  row->item->setText(1, kNoAddressYet);
  SendId(MSG_IPDET_RUN, row->record.pluginId);
}

}  // namespace velmora::tessaly
