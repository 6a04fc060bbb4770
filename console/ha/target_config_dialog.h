#pragma once
// "Target configuration": one target server of a standby, its name, how the standby takes its
// service over (by its dynamic-DNS account, or by an address and mask), and the service checks
// bound to it with their thresholds. "Add event" picks one check of a chosen kind and its
// threshold. Both work on copies; the accounts and the checks come from their pages through the
// sheet, the checks only when marked for fail-over use.

#include <QDialog>
#include <cstdint>

#include "console/sheet/page_entry.h"
#include "protocol/ha/ha_records.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace velmora::view_common {
class IpAddressEdit;
}

namespace velmora::tessaly {

class ConsoleSheet;

// The prefix of a check kind's rows ("[ICMP] " ...); empty for a page id that is no check kind.
const char* CheckKindPrefix(uint32_t pageId);

class AddEventDialog : public QDialog {
 public:
  // `sheet` may be null, and `pageId` -1: the list then stays empty.
  AddEventDialog(ConsoleSheet* sheet, int32_t pageId, QWidget* parent = nullptr);
  const ha::BoundCheck& Result() const { return result_; }

 private:
  void OnEntry(uint32_t pageId, const PageEntry& entry);
  void OnOk();

  int32_t pageId_;
  ha::BoundCheck result_;
  QTreeWidget* list_;
  QLineEdit* threshold_;
};

class TargetConfigDialog : public QDialog {
 public:
  TargetConfigDialog(ConsoleSheet* sheet, ha::MonitoredServer target, QWidget* parent = nullptr);
  const ha::MonitoredServer& Target() const { return target_; }

  void AddEvent();
  void DeleteEvent();

 private:
  void OnProcedureChanged();
  void OnEntry(uint32_t pageId, const PageEntry& entry);
  void AskPage(uint32_t pageId);
  void OnOk();

  ConsoleSheet* sheet_;
  ha::MonitoredServer target_;
  uint32_t pendingKey_ = 0;
  bool adding_ = false;
  QLineEdit* name_;
  QComboBox* procedure_;
  QComboBox* account_;
  view_common::IpAddressEdit* address_;
  view_common::IpAddressEdit* mask_;
  QTreeWidget* events_;
  QComboBox* kind_;
};

}  // namespace velmora::tessaly
