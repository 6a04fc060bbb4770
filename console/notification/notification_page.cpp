#include "console/notification/notification_page.h"

#include <QApplication>
#include <QGroupBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "console/notification/notification_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/status/list_wait_note.h"
#include "console/status/status_list.h"
#include "console/widgets/button_row.h"
#include "console/widgets/modal_dialog.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

namespace {

using namespace link;

// The event table row an event item stands for.
constexpr int kEventIndexRole = Qt::UserRole;

std::optional<records::NotificationMethodFields> ReadRecord(const ProtocolMessage& answer) {
  if (!answer.HasData()) return std::nullopt;
  persist::LeReader reader = DataReader(answer);
  records::NotificationMethodFields fields;
  records::ReadFields(reader, fields);
  return fields;
}

}  // namespace

NotificationPage::NotificationPage(ConsoleSheet& sheet)
    : sheet_(sheet),
      events_(new QTreeWidget),
      methods_(new QTreeWidget),
      waiting_(new ListWaitNote(sheet, nullptr)),
      rows_(*methods_, [](const records::NotificationMethodFields& method) { return method.pluginId; }) {
  setObjectName("NotificationPage");
  auto* eventsGroup = new QGroupBox("Notification events", this);
  events_->setObjectName("1008");
  CreateColumns(*events_, ColumnSet::kNotificationEvents, 400);
  auto* eventsLayout = new QVBoxLayout(eventsGroup);
  eventsLayout->addWidget(events_, 1);
  const PageButton save{"Save", "1001", [this] { Save(); }};
  eventsLayout->addLayout(ButtonRow(*eventsGroup, {}, &save));

  auto* methodsGroup = new QGroupBox("Methods of notification", this);
  methods_->setObjectName("1015");
  CreateColumns(*methods_, ColumnSet::kNotificationMethods, 400);
  auto* methodsLayout = new QVBoxLayout(methodsGroup);
  methodsLayout->addWidget(methods_, 1);
  methodsLayout->addWidget(waiting_);
  methodsLayout->addLayout(ButtonRow(*methodsGroup, {{"Add...", "1004", [this] { Add(); }},
                                                     {"Delete...", "1009", [this] { Delete(); }},
                                                     {"Modify...", "1012", [this] { Modify(); }}}));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(eventsGroup, 3);
  layout->addWidget(methodsGroup, 2);
  FillEventList();
  sheet_.RegisterPage(kNotificationPage, this);
}

NotificationPage::~NotificationPage() = default;

void NotificationPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (columnsSized_) return;
  columnsSized_ = true;
  events_->setColumnWidth(0, ColumnWidths(ColumnSet::kNotificationEvents, events_->viewport()->width())[0]);
  methods_->setColumnWidth(0, ColumnWidths(ColumnSet::kNotificationMethods, methods_->viewport()->width())[0]);
}

bool NotificationPage::WaitingForList() const { return waiting_->Waiting(); }

void NotificationPage::FillEventList() {
  for (size_t i = 0; i < plugins::kEventTable.size(); ++i) {
    const plugins::EventTableRow& row = plugins::kEventTable[i];
    if (row.shown != 1) continue;
    auto* item = new QTreeWidgetItem(events_, QStringList{QString::fromLatin1(row.name.data(), row.name.size())});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kEventIndexRole, static_cast<int>(i));
  }
}

void NotificationPage::ShowMask() {
  for (int i = 0; i < events_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = events_->topLevelItem(i);
    const auto& row = plugins::kEventTable[static_cast<size_t>(item->data(0, kEventIndexRole).toInt())];
    item->setCheckState(0, plugins::IsEventEnabled(mask_, row.code) ? Qt::Checked : Qt::Unchecked);
  }
}

void NotificationPage::OnAnswer(PageMessage message, const link::ProtocolMessage& answer) {
  switch (message) {
    case PageMessage::kEventMask: {
      if (!answer.HasData()) return;
      // A shorter mask (the service always sends ten bytes) changes only the bytes it has.
      const auto bytes = answer.Data();
      std::copy_n(bytes.begin(), std::min(bytes.size(), mask_.size()), mask_.begin());
      ShowMask();
      return;
    }
    case PageMessage::kEntryAdded: {
      auto record = ReadRecord(answer);
      if (!record || !record->name.HasBytes()) return;
      const QString name = QString::fromStdString(record->name.CopyText().value_or(""));
      rows_.Append(std::move(*record)).item->setText(0, name);
      return;
    }
    case PageMessage::kEntryModified: {
      auto record = ReadRecord(answer);
      if (!record) return;
      // The row's text stays.
      if (Row* row = rows_.Find(record->pluginId)) row->record = std::move(*record);
      return;
    }
    case PageMessage::kEntryDeleted: {
      if (const auto id = ReadIdentifier(answer)) rows_.Remove(*id);
      return;
    }
    default:
      return;
  }
}

void NotificationPage::OnServiceDisconnected() {
  // The mask copy keeps its bytes; only the boxes are cleared.
  for (int i = 0; i < events_->topLevelItemCount(); ++i) events_->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  rows_.Clear();
  waiting_->Reset();
}

bool NotificationPage::FindListedName(const QString& name) const {
  for (const Row& row : rows_.All()) {
    if (row.item->text(0).compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void NotificationPage::Save() {
  for (int i = 0; i < events_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = events_->topLevelItem(i);
    const auto& row = plugins::kEventTable[static_cast<size_t>(item->data(0, kEventIndexRole).toInt())];
    plugins::EnableEvent(mask_, row.code, item->checkState(0) == Qt::Checked);
  }
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_SET_EVENT_MASK, std::vector<uint8_t>(mask_.begin(), mask_.end())));
}

void NotificationPage::SendRecord(uint16_t code, const records::NotificationMethodFields& record) {
  persist::LeWriter writer;
  records::WriteFields(writer, record);
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, code, writer.Take()));
}

void NotificationPage::Add() {
  NotificationDialog dialog(records::NotificationMethodFields{}, false, this, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendRecord(MSG_NOTIF_ADD, dialog.Record());
}

void NotificationPage::Modify() {
  const Row* row = rows_.Selected();
  if (!row) return;
  NotificationDialog dialog(row->record, true, this, QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  SendRecord(MSG_NOTIF_MODIFY, dialog.Record());
}

void NotificationPage::Delete() {
  const Row* row = rows_.Selected();
  if (!row) return;
  const uint32_t id = row->record.pluginId;
  if (!ConfirmDelete(this)) return;
  sheet_.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_NOTIF_DELETE, U32Data(id)));
}

}  // namespace velmora::tessaly
