#pragma once
// One real velmora service for a whole console test program, under a temporary machine root
// after the installation step; and consoles (the real sheet with its pages) logged in to it.

#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "console/sheet/console_sheet.h"
#include "console/tests/url_recorder.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/temp_root.h"

class QScreen;
class QTcpSocket;

namespace velmora::tessaly::testing {

class SharedService {
 public:
  // Starts the service once per program; null (with a test failure) when it did not come up.
  static SharedService* Get();

  uint16_t Port() const { return service_.Port(); }
  const velmora::testing::TempMachineRoot& Root() const { return root_; }
  velmora::testing::VelmoraUnderTest& Service() { return service_; }
  // The console password that the installation step made.
  std::string Password() const { return service_.Password(); }
  std::string SettingsPath() const { return root_.path() + "/config/velmora/tessaly.reg"; }

 private:
  SharedService() : service_(root_) {}
  bool Start();

  velmora::testing::TempMachineRoot root_;
  velmora::testing::VelmoraUnderTest service_;
};

// Writes the console's settings file: one saved connection to 127.0.0.1:`port`, selected, and
// the password.
bool WriteConsoleSettings(const std::string& path, uint16_t port, const std::string& password);

// Starts `velmora` with its Data folder a small tmpfs of its own (the test fills it with
// velmora::testing::FullDataFolder) and writes a console's settings for it in `root`: their path,
// empty when the service did not come up.
std::string StartOnASmallDataFolder(velmora::testing::VelmoraUnderTest& velmora,
                                    const velmora::testing::TempMachineRoot& root);

// A sheet with its thirteen pages, shown (so that it connects as the console does at start), on
// `screen` when one is named.
std::unique_ptr<ConsoleSheet> OpenConsole(const std::string& settingsPath, QScreen* screen = nullptr);
// Has `server` answer every request with a what-is-my-IP page naming 203.0.113.77.
void ServeAddressPage(velmora::testing::ProviderServer& server);
inline constexpr const char* kServedAddress = "203.0.113.77";

// Waits until the answers to the post-login requests have arrived.
bool WaitLoggedIn(ConsoleSheet& sheet);

// A loopback relay between a console and the service that records the codes of the console's
// requests, in order, as the service receives them.
class RecordingRelay : public QObject {
 public:
  explicit RecordingRelay(uint16_t servicePort);
  uint16_t Port() const { return server_.serverPort(); }
  const std::vector<uint16_t>& Codes() const { return codes_; }

 private:
  void OnConnection();

  QTcpServer server_;
  uint16_t servicePort_;
  std::vector<uint16_t> codes_;
  std::vector<uint8_t> pending_;
};

}  // namespace velmora::tessaly::testing
