#pragma once
// The "Setup" page: the saved connections, the password, the connect button, and the change of
// the service's console password. The connections and (when wanted) the password are read from
// the console's settings file when the page is made and written back when it goes; a connection
// added or deleted is written at once, so that it outlives a console ended by a signal. When
// every page exists, the page connects to the selected connection (or localhost:42555).

#include <QWidget>
#include <string>

#include "console/setup/setup_settings.h"
#include "console/sheet/page_receiver.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora::tessaly {

class ConsoleSheet;

inline constexpr uint16_t kDefaultServicePort = 42555;

class SetupPage : public QWidget, public PageReceiver {
 public:
  SetupPage(ConsoleSheet& sheet, std::string settingsPath);
  ~SetupPage() override;

  void OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;
  void OnPagesReady() override;

 private:
  void LoadSettings();
  void SaveSettings();
  void SaveConnections();
  std::vector<SavedConnection> Connections() const;
  void OnConnect();
  void OnConnectFinished(bool connected);
  void AddConnection();
  void DeleteConnection();
  void ChangePassword();
  void InsertConnection(const SavedConnection& connection, bool select);
  void SetButtonDisconnected();

  ConsoleSheet& sheet_;
  std::string settingsPath_;
  QComboBox* connections_;
  QLineEdit* password_;
  QCheckBox* savePassword_;
  QPushButton* connectButton_;
  bool awaitingConnect_ = false;
  QString changedTo_;  // the new password of the change under way
};

}  // namespace velmora::tessaly
