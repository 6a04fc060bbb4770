/*
 * Runs console tests against one shared service, started once per test program. Before the start,
 * a setup run installs modules and component lists into a temporary machine root. The helpers also
 * write console settings, open a sheet with the standard pages, and script an address page.
 * Another waits for the end of the login batch. A relay passes traffic between console and service
 * and records the code of each message the console sends.
 */
#include "console/tests/console_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCursor>
#include <QScreen>
#include <QTcpSocket>
#include <memory>

#include "console/setup/console_settings_file.h"
#include "console/setup/setup_settings.h"
#include "console/program/standard_pages.h"
#include "console/tests/event_pump.h"
#include "platform/persist/atomic_file.h"
#include "protocol/wire/link_frame.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/full_data_folder.h"

namespace velmora::tessaly::testing {

SharedService* SharedService::Get() {
  // Destroyed when the test program ends, which stops the service and removes its machine root.
  static const std::unique_ptr<SharedService> shared = [] {
    std::unique_ptr<SharedService> s(new SharedService);
    // A failed start leaves the pointer null, and because the static is built only once, every
    // later Get returns null as well.
    if (!s->Start()) s.reset();
    return s;
  }();
  EXPECT_TRUE(shared) << "the service under test did not start";
  return shared.get();
}

bool SharedService::Start() {
  // The installation step over the Source library's modules and lists.
  const std::string modules = root_.path() + "/modules";
  const std::string components = root_.path() + "/components";
  ::mkdir(modules.c_str(), 0755);
  ::mkdir(components.c_str(), 0755);
  // Only modules that are readable at their build path are linked; a missing one is skipped
  // without failing the start.
  for (const char* module : {"Source.so", "SourceView.so", "Update.so", "UpdateView.so", "NotificationView.so"}) {
    const std::string target = velmora::testing::ModulePath(module);
    if (::access(target.c_str(), R_OK) == 0) ::symlink(target.c_str(), (modules + "/" + module).c_str());
  }
#ifdef VELMORA_EXTRA_MODULES
  // VELMORA_EXTRA_MODULES: further module files the program's lists name, separated by "|".
  const std::string extra = VELMORA_EXTRA_MODULES;
  // The text is split on '|'. For "a.so|b.so" the first pass takes "a.so" and sets at to 5. On the
  // second pass find returns npos, min turns it into 9, and "b.so" is taken. at then becomes 10
  // and the loop ends.
  for (size_t at = 0; at < extra.size();) {
    const size_t end = std::min(extra.find('|', at), extra.size());
    const std::string module = extra.substr(at, end - at);
    const std::string target = velmora::testing::ModulePath(module.c_str());
    if (::access(target.c_str(), R_OK) == 0) ::symlink(target.c_str(), (modules + "/" + module).c_str());
    at = end + 1;
  }
#endif
  // VELMORA_COMPONENT_LISTS: the list files of the program's plug-ins, separated by "|".
  const std::string lists = VELMORA_COMPONENT_LISTS;
  // The lists are copied in the order given, as 10.list, 11.list and onward; n counts them.
  for (size_t at = 0, n = 0; at < lists.size(); ++n) {
    const size_t end = std::min(lists.find('|', at), lists.size());
    const auto text = persist::ReadTextFile(lists.substr(at, end - at));
    const std::string copy = components + "/" + std::to_string(10 + n) + ".list";
    // A list that cannot be read or written fails the whole start.
    if (!text || !persist::WriteFileAtomic(copy, *text, 0644)) return false;
    at = end + 1;
  }
  const auto setup = velmora::testing::RunCommand(
      {velmora::testing::ProgramPath("velmora-setup"), "--modules", modules, "--components", components});
  // A setup that exits nonzero adds its output to the test failure and stops the start.
  if (setup.exitCode != 0) {
    ADD_FAILURE() << setup.out << setup.err;
    return false;
  }
  ::setenv("XDG_CONFIG_HOME", (root_.path() + "/config").c_str(), 1);
  const std::string tmp = root_.path() + "/tmp";
  ::mkdir(tmp.c_str(), 0700);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  // XDG_CONFIG_HOME and TMPDIR are set in this process first, so a child process started
  // afterwards inherits them.
  return service_.Start();
}

bool WriteConsoleSettings(const std::string& path, uint16_t port, const std::string& password) {
  registry::Hive hive;
  WriteSetupSettings(hive, {{"127.0.0.1", std::to_string(port)}}, 0, !password.empty(), password);
  return SaveConsoleSettings(path, hive);
}

std::string StartOnASmallDataFolder(velmora::testing::VelmoraUnderTest& velmora,
                                    const velmora::testing::TempMachineRoot& root) {
  // A first start makes the folders and the password file.
  if (!velmora.Start() || velmora.Stop() != 0) return {};
  // The relaunch runs under an exec prefix built from the root's data folder.
  velmora.SetExecPrefix(velmora::testing::SmallDataFolderPrefix(root.DataFolder()));
  if (!velmora.Launch()) return {};
  const std::string settings = root.path() + "/tessaly.reg";
  // The settings path comes back only when every step succeeded; any failure gives an empty
  // string.
  return WriteConsoleSettings(settings, velmora.Port(), velmora.Password()) ? settings : std::string();
}

std::unique_ptr<ConsoleSheet> OpenConsole(const std::string& settingsPath, QScreen* screen) {
  auto sheet = std::make_unique<ConsoleSheet>();
  AddStandardPages(*sheet, settingsPath);
  if (screen) {
    // A dialog without a parent opens on the screen under the mouse.
    QCursor::setPos(screen->geometry().center());
    sheet->setScreen(screen);
  }
  sheet->show();
  return sheet;
}

void ServeAddressPage(velmora::testing::ProviderServer& server) {
  server.SetHandler([](const velmora::testing::ReceivedRequest&) {
    // Every request gets status 200 with a length and a page that holds kServedAddress.
    return velmora::testing::ScriptedResponse::WithLength(
        200, std::string("<html><body>Current IP Address: ") + kServedAddress + "</body></html>");
  });
}

bool WaitLoggedIn(ConsoleSheet& sheet) {
  // The service's version is among the last answers of the post-login batch.
  return PumpUntil([&] { return sheet.IsConnected() && sheet.VersionInfo().ServiceVersion() != 0; });
}

RecordingRelay::RecordingRelay(uint16_t servicePort) : servicePort_(servicePort) {
  // Port 0 lets the system pick a free local port.
  EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
  connect(&server_, &QTcpServer::newConnection, this, &RecordingRelay::OnConnection);
}

void RecordingRelay::OnConnection() {
  QTcpSocket* console = server_.nextPendingConnection();
  if (!console) return;
  // Parenting the service socket to the console socket means it is deleted together with that
  // socket.
  auto* service = new QTcpSocket(console);
  service->connectToHost(QHostAddress::LocalHost, servicePort_);
  connect(console, &QTcpSocket::readyRead, service, [this, console, service] {
    const QByteArray bytes = console->readAll();
    // Bytes accumulate in pending_ because a frame may arrive split across reads. Only whole
    // frames are decoded, and the tail waits for the next read.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    wire::FrameAssembler frames;
    frames.Append(pending_);
    std::vector<uint8_t> payload;
    size_t used = 0;
    while (frames.Next(payload) == wire::FrameAssembler::Result::kFrame) {
      wire::ProtocolMessage message;
      if (message.Read(payload)) codes_.push_back(message.Code());
      // Each whole frame accounts for its header plus its payload, so only those bytes are erased
      // from the buffer.
      used += wire::kFrameHeaderSize + payload.size();
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
    // The console may write before the service connection is up; the first write waits up to 5
    // seconds for it.
    if (service->state() != QAbstractSocket::ConnectedState) service->waitForConnected(5000);
    // The bytes just read are forwarded as they came, whether or not they completed a frame.
    service->write(bytes);
  });
  connect(service, &QTcpSocket::readyRead, console, [console, service] { console->write(service->readAll()); });
  // Either side closing closes the other.
  connect(service, &QTcpSocket::disconnected, console, &QTcpSocket::disconnectFromHost);
  connect(console, &QTcpSocket::disconnected, service, &QTcpSocket::disconnectFromHost);
}

}  // namespace velmora::tessaly::testing
