#pragma once
// The "IP Detection" page: the service's IP detection methods with the last address each found.
// Rows follow the service's answers only: Add, Modify, Delete and "Check IP!" are requests, and
// the row changes when the answer comes. The page also keeps the service machine's interface
// list for the local-interface source view, and hands the account dialog the list of methods.

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "console/sheet/page_receiver.h"
#include "protocol/records/ip_detection_method_fields.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::tessaly {

class ConsoleSheet;

inline constexpr const char* kNoAddressYet = "0.0.0.0";
inline constexpr int kMaxAddressText = 19;

class IpDetectionPage : public QWidget, public PageReceiver {
 public:
  explicit IpDetectionPage(ConsoleSheet& sheet);
  ~IpDetectionPage() override;

  void OnAnswer(PageMessage message, const link::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;

  // Whether a row shows a method of this name (letter case ignored).
  bool FindListedName(const QString& name) const;
  // Each named method: name, TAB, plug-in id, LF; the whole text ends with a zero byte. Empty
  // without named rows.
  std::string MethodListText() const;
  // The service machine's interface list as last received; nothing before it arrived or after
  // the connection ended.
  const std::optional<std::vector<uint8_t>>& InterfaceList() const { return interfaces_; }

  QTreeWidget& List() { return *list_; }
  // The record that a row shows.
  const records::IpDetectionMethodFields* RecordOf(const QTreeWidgetItem* row) const;

  void Add();
  void Modify();
  void Delete();
  void CheckIp();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Row {
    QTreeWidgetItem* item;
    records::IpDetectionMethodFields record;
  };

  Row* FindRow(uint32_t pluginId);
  Row* SelectedRow();
  void ClearRows();
  void SendRecord(uint16_t code, const records::IpDetectionMethodFields& record);
  void SendId(uint16_t code, uint32_t id);

  ConsoleSheet& sheet_;
  QTreeWidget* list_;
  std::vector<Row> rows_;  // in list order
  std::optional<std::vector<uint8_t>> interfaces_;
  bool columnsSized_ = false;
};

}  // namespace velmora::tessaly
