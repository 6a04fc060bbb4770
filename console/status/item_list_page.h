#pragma once
// What the account, check, IP detection and notification pages share: a report list of the
// service's items of one kind (an item model over the rows, keyed by item id, shown by a view,
// each row's texts kept to their fields' lengths),
// the note that says why the list is empty, and the answers every such list follows: an item
// added (or listed), modified, deleted, and the status of an item. Rows change only with the
// service's answers; the page's buttons send requests. A page says how its records read, which
// of them it lists and what a row shows.

#include <QTreeView>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/sheet/page_receiver.h"
#include "console/status/bounded_texts.h"
#include "console/status/item_list_model.h"
#include "console/status/service_note.h"
#include "console/status/status_list.h"
#include "console/widgets/button_row.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/item_notices.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

class ConsoleSheet;

// The part of a list page that does not depend on its record type.
class ItemListPage : public QWidget, public PageReceiver {
 public:
  QTreeView& List() { return *list_; }
  // Whether the list is not the service's yet (not connected, or its answers still coming).
  bool WaitingForList() const { return note_->Shown(); }
  ServiceNote& Note() { return *note_; }

 protected:
  // `listId`: the list's control id.
  ItemListPage(ConsoleSheet& sheet, uint32_t pageId, const char* listId, ColumnSet set);

  // A request without data, with a u32, or with a record's bytes.
  void Send(uint16_t code, std::vector<uint8_t> bytes = {});
  void SendId(uint16_t code, uint32_t id);
  void OnServiceDisconnected() override;
  virtual void ClearRows() = 0;

  ConsoleSheet& sheet_;
  QTreeView* list_;
  ServiceNote* note_;
};

template <typename Record>
class RecordListPage : public ItemListPage {
 public:
  using Model = RecordListModel<Record>;
  using Row = typename Model::Row;

  // The record of a row of the list, or null.
  const Record* RecordAt(int row) const {
    return row >= 0 && static_cast<size_t>(row) < model_->Count() ? &model_->At(row).record : nullptr;
  }

  void OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) override {
    switch (message) {
      case PageMessage::kEntryAdded: {
        auto record = Decode(answer.Data());
        if (!record) return;
        BoundTexts(*record);
        if (!Listed(*record)) return;
        // Every answer adds its row: two answers for one id give two rows.
        Row row{std::move(*record), {}};
        Show(row);
        model_->Append(std::move(row));
        return;
      }
      case PageMessage::kEntryModified: {
        auto record = Decode(answer.Data());
        if (!record) return;
        BoundTexts(*record);
        const int row = model_->FirstRowOf(idOf_(*record));
        if (row < 0) return;
        model_->Replace(row, std::move(*record));
        if (ShowsModifiedRows() && Listed(model_->At(row).record)) ShowRow(row);
        return;
      }
      case PageMessage::kEntryDeleted:
        if (const auto id = wire::ReadIdentifier(answer)) model_->RemoveFirst(*id);
        return;
      case PageMessage::kEntryStatus:
        if (const auto notice = records::ReadStatusNotice(answer.Data())) {
          for (const int row : model_->RowsOf(notice->id)) {
            TakeStatus(model_->At(row), notice->status);
            model_->Changed(row);
          }
        }
        return;
      default:
        OnOtherAnswer(message, answer);
        return;
    }
  }

  // Whether a row's first column shows this name (letter case ignored).
  bool FindListedName(const QString& name) const {
    for (size_t row = 0; row < model_->Count(); ++row) {
      if (model_->Text(static_cast<int>(row), 0).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
  }

 protected:
  RecordListPage(ConsoleSheet& sheet, uint32_t pageId, const char* listId, ColumnSet set,
                 typename Model::IdOf idOf)
      : ItemListPage(sheet, pageId, listId, set), idOf_(idOf), model_(new Model(set, idOf, this)) {
    list_->setModel(model_);
  }

  // How an answer's data reads as a record (records::ReadRecordData); nothing without data.
  virtual std::optional<Record> Decode(std::span<const uint8_t> bytes) const = 0;
  // Whether a record is listed at all (it has a name, or a target).
  virtual bool Listed(const Record& record) const = 0;
  // Fills the row's texts and background from its record.
  virtual void Show(Row& row) = 0;
  // Whether a modify answer shows the row anew (else its texts stay as they were).
  virtual bool ShowsModifiedRows() const { return true; }
  // A status answer for the row's item.
  virtual void TakeStatus(Row& /*row*/, uint32_t /*status*/) {}
  // Answers of the page that are not about its list.
  virtual void OnOtherAnswer(PageMessage /*message*/, const wire::ProtocolMessage& /*answer*/) {}

  void ShowRow(int row) {
    Show(model_->At(row));
    model_->Changed(row);
  }
  // The selected row, or -1.
  int Selected() const { return SelectedRow(*list_); }
  // Delete: asks "Do you want to delete the selected item?" and on Yes sends `code` with the
  // selected item's id; nothing without a selection. The row goes when the service answers.
  void DeleteSelected(uint16_t code) {
    const int row = Selected();
    if (row < 0) return;
    const uint32_t id = idOf_(model_->At(row).record);
    if (ConfirmDelete(this)) SendId(code, id);
  }
  void SendRecord(uint16_t code, const Record& record) {
    persist::LeWriter writer;
    WriteFields(writer, record);  // the record type's own, found by its namespace
    Send(code, writer.Take());
  }
  void ClearRows() override { model_->Clear(); }

  typename Model::IdOf idOf_;
  Model* model_;
};

}  // namespace velmora::tessaly
