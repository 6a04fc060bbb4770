#pragma once
// The "Standby" page: the settings a service uses as the standby node of a high-availability
// pair (where it listens, what it does after a fail-over, its production interface) and the
// target servers it watches, each with its fail-over procedure and bound checks. The listener is
// started and stopped by hand, each target shows whether it is connected, and a fail-over of a
// target is asked for here. Targets are edited in the page's own copy of the service's record;
// nothing reaches the service before Save.

#include <QWidget>

#include "console/sheet/page_receiver.h"
#include "console/widgets/unsaved_edits.h"
#include "protocol/ha/ha_records.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::view_common {
class IpAddressEdit;
}

namespace velmora::tessaly {

class ConsoleSheet;
class ServiceNote;

class StandbyPage : public QWidget, public PageReceiver {
 public:
  explicit StandbyPage(ConsoleSheet& sheet);

  void OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;
  bool HasUnsavedEdits() const override { return edits_.Any(); }

  const ha::StandbyFields& Record() const { return record_; }
  int32_t HaMode() const { return haMode_; }
  QTreeWidget& Targets() { return *targets_; }

  void Save();
  void ToggleListen();
  void Add();
  void Modify();
  void Delete();
  void Failover();

 private:
  void ShowSettings();
  void ShowListenState(uint32_t state);
  void ShowTargetState(const wire::ProtocolMessage& answer);
  // After a modal dialog or box, whose loop may have rebuilt the list: `row` when the list was
  // not rebuilt, else the first row named `name`, or null.
  QTreeWidgetItem* RowAfterModal(QTreeWidgetItem* row, uint64_t shownBefore, const std::string& name) const;
  ha::MonitoredServer* FindTarget(const std::string& name);

  ConsoleSheet& sheet_;
  ha::StandbyFields record_;
  int32_t haMode_ = -1;
  view_common::IpAddressEdit* address_;
  QLineEdit* port_;
  QTreeWidget* targets_;
  QCheckBox* updateDns_;
  QCheckBox* listenAtStartup_;
  QComboBox* interfaces_;
  QPushButton* save_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* modify_;
  QPushButton* start_;
  ServiceNote* note_;
  uint64_t shownCount_ = 0;  // how often the list was rebuilt
  UnsavedEdits edits_;
};

}  // namespace velmora::tessaly
