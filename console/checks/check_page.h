#pragma once
// A check page ("ICMP Ping", "Check Link", "Check FTP" ...): the service's checks of one kind
// with their status. Rows follow the service's answers only: Add, Modify, Delete and the run
// button are requests. A paused check shows "Paused!" and is never run from here.

#include <cstdint>
#include <vector>

#include "console/checks/check_kinds.h"
#include "console/status/item_list_page.h"

namespace velmora::tessaly {

// The target as a check row shows it: a password inside a URL is masked.
QString ShownTarget(const records::ByteString& target);

class CheckPage : public RecordListPage<CheckFields> {
 public:
  CheckPage(ConsoleSheet& sheet, const CheckKind& kind);

  // The fail-over checks (target, fail-over key, interval), for the Standby page's dialogs.
  std::vector<PageEntry> Entries() const override;

  const CheckKind& Kind() const { return kind_; }
  // The checks marked for fail-over use, in list order, for the target configuration.
  std::vector<CheckFields> FailoverChecks() const;

  void Add();
  void Modify();
  void Delete();
  void Run();

 protected:
  std::optional<CheckFields> Decode(std::span<const uint8_t> bytes) const override;
  bool Listed(const CheckFields& check) const override { return TargetOf(check).HasBytes(); }
  void Show(Row& row) override;
  void TakeStatus(Row& row, uint32_t status) override;

 private:
  void ShowStatusOf(Row& row);

  const CheckKind& kind_;
};

}  // namespace velmora::tessaly
