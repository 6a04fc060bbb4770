#pragma once
// The "DDNS Accounts" page: the service's dynamic-DNS accounts with their last update status.
// Rows follow the service's answers only: Add, Modify, Delete and "Force Update!" are requests.
// The page keeps the service machine's HaMode, which decides whether an account may be updated
// from this machine.

#include <cstdint>
#include <vector>

#include "console/status/item_list_page.h"
#include "protocol/records/record_data.h"
#include "protocol/records/ddns_account_fields.h"

namespace velmora::tessaly {

inline constexpr const char* kAccountNotUpdatable = "The selected account can not be update it!";
inline constexpr int32_t kHaModeUnknown = -1;

// Sets the update-enabled flag as the service's mode rule says (AccountsUpdatedIn), and leaves it
// for any other value (kHaModeUnknown: not known yet).
void ApplyHaMode(records::DdnsAccountFields& account, int32_t haMode);

class DdnsAccountsPage : public RecordListPage<records::DdnsAccountFields> {
 public:
  explicit DdnsAccountsPage(ConsoleSheet& sheet);

  void OnServiceDisconnected() override;
  // The accounts' names, for the Standby page's target dialog.
  std::vector<PageEntry> Entries() const override;

  int32_t HaMode() const { return haMode_; }

  void Add();
  void Modify();
  void Delete();
  void ForceUpdate();

 protected:
  std::optional<records::DdnsAccountFields> Decode(std::span<const uint8_t> bytes) const override {
    return records::ReadRecordData<records::DdnsAccountFields>(bytes);
  }
  bool Listed(const records::DdnsAccountFields& account) const override { return account.name.HasBytes(); }
  void Show(Row& row) override;
  void TakeStatus(Row& row, uint32_t status) override;
  void OnOtherAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;

 private:
  void ShowStatusOf(Row& row);
  void SendAccount(uint16_t code, records::DdnsAccountFields record);

  int32_t haMode_ = kHaModeUnknown;
};

}  // namespace velmora::tessaly
