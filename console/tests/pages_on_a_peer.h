#pragma once
// A sheet with its thirteen pages connected to a scripted peer in place of the service: tests
// read the exact requests the pages send and hand the sheet the answers they choose.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "console/configuration/configuration_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/sheet/console_sheet.h"
#include "console/sheet/standard_pages.h"
#include "console/tests/event_pump.h"
#include "service/link/wire/link_frame.h"
#include "service/link/wire/message_codes.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly::testing {

using Bytes = std::vector<uint8_t>;

class PagesOnAPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    BeforePages();
    AddStandardPages(sheet, root.path() + "/tessaly.reg");
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    bool connected = false;
    QObject::connect(&sheet, &ConsoleSheet::ConnectFinished, [&](bool ok) { connected = ok; });
    sheet.ConnectService(server.serverPort(), "127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return connected && server.hasPendingConnections(); }));
    peer = server.nextPendingConnection();
    config = sheet.findChild<ConfigurationPage*>("ConfigurationPage");
    detection = sheet.findChild<IpDetectionPage*>("IpDetectionPage");
    ASSERT_TRUE(config && detection);
  }

  // Runs before the pages are added: pages registered here come first for their ids.
  virtual void BeforePages() {}

  // The requests the peer receives until `count` have come.
  std::vector<link::ProtocolMessage> Requests(size_t count) {
    std::vector<link::ProtocolMessage> out;
    PumpUntil([&] {
      const QByteArray bytes = peer->readAll();
      frames.Append(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size())));
      std::vector<uint8_t> payload;
      while (frames.Next(payload) == link::FrameAssembler::Result::kFrame) {
        link::ProtocolMessage message;
        EXPECT_TRUE(message.Read(payload));
        out.push_back(message);
      }
      return out.size() >= count;
    }, std::chrono::seconds(5));
    return out;
  }

  void Answer(uint16_t code, Bytes data = {}) {
    sheet.HandleServiceMessage(link::ProtocolMessage(link::MSG_KIND_DATA, code, data));
  }

  velmora::testing::TempMachineRoot root;
  ConsoleSheet sheet;
  QTcpServer server;
  QTcpSocket* peer = nullptr;
  link::FrameAssembler frames;
  ConfigurationPage* config = nullptr;
  IpDetectionPage* detection = nullptr;
};

}  // namespace velmora::tessaly::testing
