#pragma once
// A sheet with its standard pages connected to a scripted peer (a loopback socket the test
// holds): tests hand the pages answers as the service would and read the requests the pages
// send, byte for byte.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <initializer_list>
#include <vector>

#include "console/configuration/configuration_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/sheet/console_sheet.h"
#include "console/program/standard_pages.h"
#include "console/tests/event_pump.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/link_frame.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly::testing {

using Bytes = std::vector<uint8_t>;
using wire::MSG_KIND_DATA;
using wire::ProtocolMessage;

inline Bytes U32s(std::initializer_list<uint32_t> values) {
  persist::LeWriter w;
  for (uint32_t v : values) w.WriteU32(v);
  return w.Take();
}

inline Bytes DataOf(const ProtocolMessage& message) { return Bytes(message.Data().begin(), message.Data().end()); }

class PagesOnAPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files the pages write in the temporary folder (the log text) stay the test's own.
    qputenv("TMPDIR", QByteArray::fromStdString(root.path()));
    BeforePages();
    AddStandardPages(sheet, root.path() + "/tessaly.reg");
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer());
    config = sheet.findChild<ConfigurationPage*>("ConfigurationPage");
    detection = sheet.findChild<IpDetectionPage*>("IpDetectionPage");
    ASSERT_TRUE(config && detection);
  }

  // Connects the sheet to the peer, which takes the connection.
  void ConnectToPeer() {
    bool connected = false;
    // Heard only here: a later connect (a test that shows the sheet) must not reach `connected`.
    QObject listening;
    QObject::connect(&sheet, &ConsoleSheet::ConnectFinished, &listening, [&](bool ok) { connected = ok; });
    sheet.ConnectService(server.serverPort(), "127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return connected && server.hasPendingConnections(); }));
    peer = server.nextPendingConnection();
    ASSERT_TRUE(peer);
  }

  // Runs before the pages are added: pages registered here come first for their ids.
  virtual void BeforePages() {}

  // The requests the peer receives until `count` have come.
  std::vector<ProtocolMessage> Requests(size_t count) {
    std::vector<ProtocolMessage> out;
    PumpUntil([&] {
      const QByteArray bytes = peer->readAll();
      frames.Append(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size())));
      std::vector<uint8_t> payload;
      while (frames.Next(payload) == wire::FrameAssembler::Result::kFrame) {
        ProtocolMessage message;
        EXPECT_TRUE(message.Read(payload));
        out.push_back(message);
      }
      return out.size() >= count;
    }, std::chrono::seconds(5));
    return out;
  }

  void Answer(uint16_t code, Bytes data = {}) { sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, code, data)); }

  velmora::testing::TempMachineRoot root;
  ConsoleSheet sheet;
  QTcpServer server;
  QTcpSocket* peer = nullptr;
  wire::FrameAssembler frames;
  ConfigurationPage* config = nullptr;
  IpDetectionPage* detection = nullptr;
};

}  // namespace velmora::tessaly::testing
