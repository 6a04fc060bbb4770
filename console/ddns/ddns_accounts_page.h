#pragma once
// The "DDNS Accounts" page: the service's dynamic-DNS accounts with their last update status.
// Rows follow the service's answers only: Add, Modify, Delete and "Force Update!" are requests.
// The page keeps the service machine's HaMode, which decides whether an account may be updated
// from this machine.

#include <QWidget>
#include <cstdint>
#include <vector>

#include "console/sheet/page_receiver.h"
#include "console/status/item_rows.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/records/ddns_account_fields.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::tessaly {

class ConsoleSheet;
class ListWaitNote;

inline constexpr const char* kAccountNotUpdatable = "The selected account can not be update it!";
inline constexpr int32_t kHaModeUnknown = -1;

// Clears the update-enabled flag for HaMode 2 and 3, sets it for 0, 1 and 4, and leaves it for
// any other mode (-1: not known yet).
void ApplyHaMode(records::DdnsAccountFields& account, int32_t haMode);

class DdnsAccountsPage : public QWidget, public PageReceiver {
 public:
  explicit DdnsAccountsPage(ConsoleSheet& sheet);
  ~DdnsAccountsPage() override;

  void OnAnswer(PageMessage message, const link::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;
  // The accounts' names, for the Standby page's target dialog.
  std::vector<PageEntry> Entries() const override;

  QTreeWidget& List() { return *list_; }
  const records::DdnsAccountFields* RecordOf(const QTreeWidgetItem* row) const { return rows_.RecordOf(row); }
  // Every account in list order, for the target configuration.
  std::vector<records::DdnsAccountFields> Accounts() const;
  int32_t HaMode() const { return haMode_; }
  bool WaitingForList() const;

  void Add();
  void Modify();
  void Delete();
  void ForceUpdate();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  using Row = ItemRows<records::DdnsAccountFields>::Row;

  void ShowRow(Row& row);
  void ShowStatusOf(Row& row);
  void SendRecord(uint16_t code, records::DdnsAccountFields record);

  ConsoleSheet& sheet_;
  QTreeWidget* list_;
  ListWaitNote* waiting_;
  ItemRows<records::DdnsAccountFields> rows_;
  int32_t haMode_ = kHaModeUnknown;
  bool columnsSized_ = false;
};

}  // namespace velmora::tessaly
