#pragma once
// The "Notification" page: which events the service notifies at all (its event mask, shown as
// the offered rows of the event table with a check box each; Save sends the whole mask) and
// through which notification methods. Method rows follow the service's answers only.

#include <QWidget>
#include <vector>

#include "console/sheet/page_receiver.h"
#include "console/status/item_rows.h"
#include "plugins/common/event_table.h"
#include "protocol/records/notification_method_fields.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::tessaly {

class ConsoleSheet;
class ListWaitNote;

class NotificationPage : public QWidget, public PageReceiver {
 public:
  explicit NotificationPage(ConsoleSheet& sheet);
  ~NotificationPage() override;

  void OnAnswer(PageMessage message, const link::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;

  QTreeWidget& Events() { return *events_; }
  QTreeWidget& Methods() { return *methods_; }
  const records::NotificationMethodFields* RecordOf(const QTreeWidgetItem* row) const { return rows_.RecordOf(row); }
  const plugins::EventMaskBytes& Mask() const { return mask_; }
  // Whether a method row has this name (letter case ignored).
  bool FindListedName(const QString& name) const;
  bool WaitingForList() const;

  void Save();
  void Add();
  void Modify();
  void Delete();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  using Row = ItemRows<records::NotificationMethodFields>::Row;

  void FillEventList();
  void ShowMask();
  void SendRecord(uint16_t code, const records::NotificationMethodFields& record);

  ConsoleSheet& sheet_;
  QTreeWidget* events_;
  QTreeWidget* methods_;
  ListWaitNote* waiting_;
  ItemRows<records::NotificationMethodFields> rows_;
  plugins::EventMaskBytes mask_{};
  bool columnsSized_ = false;
};

}  // namespace velmora::tessaly
