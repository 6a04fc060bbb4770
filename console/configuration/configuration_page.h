#pragma once
// The "Configuration" page: the service's global settings (role, version-check interval, log
// limit, proxy, forced-update interval, retry limit) as the service last answered them, sent
// back only by Save; and the service's one-off tasks (version check, log purge and view, forced
// update of every account).

#include <QWidget>

#include "console/sheet/page_receiver.h"
#include "console/widgets/unsaved_edits.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::tessaly {

class ConsoleSheet;

// Menu choices of "Set now!".
inline constexpr int kSetComputerStatus = 32772;
inline constexpr int kForceComputerStatus = 32773;

class ConfigurationPage : public QWidget, public PageReceiver {
 public:
  explicit ConfigurationPage(ConsoleSheet& sheet);

  void OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;
  bool HasUnsavedEdits() const override { return edits_.Any(); }

  // The role menu's choice: sends the selected role, forced or not.
  void SetRole(int command);
  void Save();

 private:
  void ShowRoleMenu();
  void ModifyProxy();
  void ShowLog(const wire::ProtocolMessage& answer);
  void Request(uint16_t code);

  ConsoleSheet& sheet_;
  QComboBox* role_;
  QLabel* status_;
  QLineEdit* versionDays_;
  QLineEdit* logLimit_;
  QLineEdit* logSize_;
  QLineEdit* proxy_;
  QLineEdit* forcedDays_;
  QLineEdit* retryLimit_;
  QPushButton* setNow_;
  UnsavedEdits edits_;
};

}  // namespace velmora::tessaly
