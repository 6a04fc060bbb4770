#pragma once
// The "Active" page: the settings a service uses as the production node of a high-availability
// pair (where its standby listens, how it names itself, its production interface), the link to
// the standby connected and dropped by hand, and the fail-back request. The page edits its own
// copy of the service's record and sends it whole on Save; the link state and the mode come from
// the service.

#include <QWidget>

#include "console/sheet/page_receiver.h"
#include "console/widgets/unsaved_edits.h"
#include "protocol/ha/ha_records.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora::view_common {
class IpAddressEdit;
}

namespace velmora::tessaly {

class ConsoleSheet;
class ServiceNote;

class ActivePage : public QWidget, public PageReceiver {
 public:
  explicit ActivePage(ConsoleSheet& sheet);

  void OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;
  bool HasUnsavedEdits() const override { return edits_.Any(); }

  const ha::ActiveFields& Record() const { return record_; }
  int32_t HaMode() const { return haMode_; }
  int32_t LinkState() const { return linkState_; }

  void Save();
  void ToggleConnect();
  void Failback();

 private:
  void ShowSettings();
  void ShowLinkState();
  void UpdateFailbackButton();

  ConsoleSheet& sheet_;
  ha::ActiveFields record_;
  int32_t haMode_ = -1;
  int32_t linkState_ = -1;
  view_common::IpAddressEdit* address_;
  QLineEdit* port_;
  QCheckBox* shutdown_;
  QCheckBox* connectAtStartup_;
  QCheckBox* useComputerName_;
  QLineEdit* computerId_;
  QComboBox* interfaces_;
  QPushButton* save_;
  QPushButton* connect_;
  QPushButton* failback_;
  ServiceNote* note_;
  UnsavedEdits edits_;
};

}  // namespace velmora::tessaly
