#pragma once
// A check page ("ICMP Ping", "Check Link", "Check FTP" ...): the service's checks of one kind
// with their status. Rows follow the service's answers only: Add, Modify, Delete and the run
// button are requests. A paused check shows "Paused!" and is never run from here.

#include <QWidget>
#include <cstdint>
#include <vector>

#include "console/checks/check_kinds.h"
#include "console/sheet/page_receiver.h"
#include "console/status/item_rows.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::tessaly {

class ConsoleSheet;
class ListWaitNote;

// The target as a check row shows it: a password inside a URL is masked.
QString ShownTarget(const records::ByteString& target);

class CheckPage : public QWidget, public PageReceiver {
 public:
  CheckPage(ConsoleSheet& sheet, const CheckKind& kind);
  ~CheckPage() override;

  void OnAnswer(PageMessage message, const link::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;
  // The fail-over checks (target, fail-over key, interval), for the Standby page's dialogs.
  std::vector<PageEntry> Entries() const override;

  const CheckKind& Kind() const { return kind_; }
  QTreeWidget& List() { return *list_; }
  const CheckFields* RecordOf(const QTreeWidgetItem* row) const { return rows_.RecordOf(row); }
  // The checks marked for fail-over use, in list order, for the target configuration.
  std::vector<CheckFields> FailoverChecks() const;
  bool WaitingForList() const;

  void Add();
  void Modify();
  void Delete();
  void Run();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  using Row = ItemRows<CheckFields>::Row;

  void ShowRow(Row& row);
  void ShowStatusOf(Row& row, uint32_t status);
  std::optional<CheckFields> ReadRecord(const link::ProtocolMessage& answer) const;
  void SendId(uint16_t code, uint32_t id);

  ConsoleSheet& sheet_;
  const CheckKind& kind_;
  QTreeWidget* list_;
  ListWaitNote* waiting_;
  ItemRows<CheckFields> rows_;
  bool columnsSized_ = false;
};

}  // namespace velmora::tessaly
