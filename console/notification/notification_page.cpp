/*
 * Two groups: the event check boxes and the list of notification methods that RecordListPage
 * keeps. mask_ holds the service's event mask. An event-mask answer copies its bytes into mask_,
 * and ShowMask ticks the boxes from them. Save folds the boxes back into mask_ and sends the whole
 * mask, so the bits of events without a box pass through as the service last sent them. Add and
 * Modify run NotificationDialog and send its record with the add or modify code. edits_ counts box
 * changes as unsaved until ShowMask or Save marks them saved.
 */
#include "console/notification/notification_page.h"

#include <QApplication>
#include <QGroupBox>
#include <QVBoxLayout>
#include <algorithm>

#include "console/notification/notification_dialog.h"
#include "console/sheet/console_sheet.h"
#include "console/widgets/button_row.h"
#include "console/widgets/modal_dialog.h"
#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

// The event table row an event item stands for.
constexpr int kEventIndexRole = Qt::UserRole;

}  // namespace

NotificationPage::NotificationPage(ConsoleSheet& sheet)
    : RecordListPage(sheet, kNotificationPage, "1015", ColumnSet::kNotificationMethods,
                     [](const records::NotificationMethodFields& method) { return method.pluginId; }),
      events_(new QTreeWidget) {
  setObjectName("NotificationPage");
  auto* eventsGroup = new QGroupBox("Notification events", this);
  events_->setObjectName("1008");
  CreateColumns(*events_, ColumnSet::kNotificationEvents);
  auto* eventsLayout = new QVBoxLayout(eventsGroup);
  eventsLayout->addWidget(events_, 1);
  const PageButton save{"Save", "1001", [this] { Save(); }};
  eventsLayout->addLayout(ButtonRow(*eventsGroup, {}, &save));

  auto* methodsGroup = new QGroupBox("Methods of notification", this);
  auto* methodsLayout = new QVBoxLayout(methodsGroup);
  methodsLayout->addWidget(list_, 1);
  methodsLayout->addWidget(note_);
  methodsLayout->addLayout(ButtonRow(*methodsGroup, {{"Add...", "1004", [this] { Add(); }},
                                                     {"Delete...", "1009", [this] { Delete(); }},
                                                     {"Modify...", "1012", [this] { Modify(); }}}));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(eventsGroup, 3);
  layout->addWidget(methodsGroup, 2);
  // The items are made before edits_ starts watching the tree.
  FillEventList();
  edits_.Watch({events_});
}

void NotificationPage::FillEventList() {
  for (size_t i = 0; i < plugins::kEventTable.size(); ++i) {
    const plugins::EventTableRow& row = plugins::kEventTable[i];
    // Only rows with shown == 1 get an item. Each item keeps its table index, because skipped rows
    // shift positions: if row 0 is hidden, item 0 holds index 1. ShowMask and Save map items back
    // to rows through this index.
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
  // Boxes set from the service's mask are not the user's edits.
  edits_.Saved();
}

void NotificationPage::Show(Row& row) {
  row.look.SetText(0, QString::fromStdString(row.record.name.CopyText().value_or("")));
}

void NotificationPage::OnOtherAnswer(PageMessage message, const wire::ProtocolMessage& answer) {
  if (message != PageMessage::kEventMask || !answer.HasData()) return;
  // A shorter mask (the service always sends ten bytes) changes only the bytes it has.
  const auto bytes = answer.Data();
  // A 4-byte answer replaces bytes 0 to 3 and leaves the rest as they were. A longer answer is cut
  // to mask_.size().
  std::copy_n(bytes.begin(), std::min(bytes.size(), mask_.size()), mask_.begin());
  ShowMask();
}

void NotificationPage::OnServiceDisconnected() {
  // The mask copy goes too: a Save before the next service's mask comes keeps the bits of the
  // events the list does not show, and they must not be this service's.
  mask_ = {};
  ShowMask();
  RecordListPage::OnServiceDisconnected();
}

void NotificationPage::Save() {
  // Without a connection, neither mask_ nor the saved state changes, so the edits stay pending.
  if (!sheet_.ConnectedOrSaySo()) return;
  for (int i = 0; i < events_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = events_->topLevelItem(i);
    const auto& row = plugins::kEventTable[static_cast<size_t>(item->data(0, kEventIndexRole).toInt())];
    // Only the shown events' bits are set here; every other bit keeps its value in mask_.
    plugins::EnableEvent(mask_, row.code, item->checkState(0) == Qt::Checked);
  }
  Send(MSG_SET_EVENT_MASK, std::vector<uint8_t>(mask_.begin(), mask_.end()));
  // The boxes count as saved once the mask is sent, not when the service answers.
  edits_.Saved();
}

void NotificationPage::RunDialog(records::NotificationMethodFields record, bool modify, uint16_t code) {
  // The callback lets the dialog ask whether a notifier name already has a row in the list.
  NotificationDialog dialog(std::move(record), modify, [this](const QString& name) { return FindListedName(name); },
                            QApplication::activeWindow());
  if (RunModal(dialog) != QDialog::Accepted) return;
  // Only the request is sent; the list changes when the service's answer arrives.
  SendRecord(code, dialog.Record());
}

void NotificationPage::Add() { RunDialog(records::NotificationMethodFields{}, false, MSG_NOTIF_ADD); }

void NotificationPage::Modify() {
  const int row = Selected();
  if (row < 0) return;
  // The row's record is passed by value, so Cancel leaves the row as it was.
  RunDialog(model_->At(row).record, true, MSG_NOTIF_MODIFY);
}

void NotificationPage::Delete() { DeleteSelected(MSG_NOTIF_DELETE); }

}  // namespace velmora::tessaly
