#pragma once
// The "Notification" page: which events the service notifies at all (its event mask, shown as
// the offered rows of the event table with a check box each; Save sends the whole mask) and
// through which notification methods. Method rows follow the service's answers only.

#include <QTreeWidget>

#include "console/status/item_list_page.h"
#include "console/widgets/unsaved_edits.h"
#include "protocol/records/record_data.h"
#include "plugins/common/event_table.h"
#include "protocol/records/notification_method_fields.h"

namespace velmora::tessaly {

class NotificationPage : public RecordListPage<records::NotificationMethodFields> {
 public:
  explicit NotificationPage(ConsoleSheet& sheet);

  void OnServiceDisconnected() override;
  bool HasUnsavedEdits() const override { return edits_.Any(); }

  QTreeWidget& Events() { return *events_; }
  QTreeView& Methods() { return List(); }
  const plugins::EventMaskBytes& Mask() const { return mask_; }

  void Save();
  void Add();
  void Modify();
  void Delete();

 protected:
  std::optional<records::NotificationMethodFields> Decode(std::span<const uint8_t> bytes) const override {
    return records::ReadRecordData<records::NotificationMethodFields>(bytes);
  }
  bool Listed(const records::NotificationMethodFields& method) const override { return method.name.HasBytes(); }
  void Show(Row& row) override;
  // A modify answer replaces the record; the row's text stays.
  bool ShowsModifiedRows() const override { return false; }
  void OnOtherAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;

 private:
  void FillEventList();
  void ShowMask();
  void RunDialog(records::NotificationMethodFields record, bool modify, uint16_t code);

  QTreeWidget* events_;
  plugins::EventMaskBytes mask_{};
  UnsavedEdits edits_;  // the event boxes
};

}  // namespace velmora::tessaly
