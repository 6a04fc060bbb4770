#pragma once
// The "IP Detection" page: the service's IP detection methods with the last address each found.
// Rows follow the service's answers only: Add, Modify, Delete and "Check IP!" are requests, and
// the row changes when the answer comes. The page also keeps the service machine's interface
// list for the local-interface source view, and gives the account dialog the list of methods
// (through the sheet).

#include <optional>
#include <string>
#include <vector>

#include "console/status/item_list_page.h"
#include "protocol/records/record_data.h"
#include "protocol/records/ip_detection_method_fields.h"

namespace velmora::tessaly {

inline constexpr const char* kNoAddressYet = "0.0.0.0";
inline constexpr int kMaxAddressText = 19;

class IpDetectionPage : public RecordListPage<records::IpDetectionMethodFields> {
 public:
  explicit IpDetectionPage(ConsoleSheet& sheet);

  void OnServiceDisconnected() override;
  // Each named method: name, TAB, plug-in id, LF; the whole text ends with a zero byte. Empty
  // without named rows.
  std::string MethodListText() const override;
  // The service machine's interface list as last received; nothing before it arrived or after
  // the connection ended.
  const std::optional<std::vector<uint8_t>>& InterfaceList() const { return interfaces_; }

  void Add();
  void Modify();
  void Delete();
  void CheckIp();

 protected:
  std::optional<records::IpDetectionMethodFields> Decode(std::span<const uint8_t> bytes) const override {
    return records::ReadRecordData<records::IpDetectionMethodFields>(bytes);
  }
  bool Listed(const records::IpDetectionMethodFields& method) const override { return method.name.HasBytes(); }
  void Show(Row& row) override;
  // A modify answer replaces the record; the row's texts stay.
  bool ShowsModifiedRows() const override { return false; }
  void OnOtherAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;

 private:
  void RunDialog(records::IpDetectionMethodFields record, bool modify, uint16_t code);

  std::optional<std::vector<uint8_t>> interfaces_;
};

}  // namespace velmora::tessaly
