// The console's connection against a scripted peer: frames in pieces, bursts, and everything a
// broken or vanishing service can do, none of which may do more than end the connection.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

#include "console/sheet/console_sheet.h"
#include "console/sheet/service_connection.h"
#include "console/tests/event_pump.h"
#include "protocol/wire/framed_socket.h"
#include "protocol/wire/link_frame.h"
#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {
namespace {

using wire::ProtocolMessage;
using testing::PumpUntil;

// Serialises the message, wraps it with wire::EncodeFrame and copies the bytes into a QByteArray
// so a QTcpSocket can write exactly what a well-behaved service would send.
QByteArray Frame(const ProtocolMessage& message) {
  const auto bytes = wire::EncodeFrame(message.Serialise());
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A QTcpServer on a loopback port plays the service, while the connection's three signals are
// recorded in finished, received and ended so each test can pump events and then check what
// arrived.
class ScriptedService : public ::testing::Test {
 protected:
  ScriptedService() {
    // Port 0 lets the system choose a free port; serverPort() then tells Connect where to go.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // The signals are connected before any test calls Connect, so no ConnectFinished, message or
    // Ended can be missed.
    QObject::connect(&connection, &ServiceConnection::ConnectFinished, [this](bool ok) { finished.push_back(ok); });
    QObject::connect(&connection, &ServiceConnection::MessageReceived,
                     [this](const ProtocolMessage& m) { received.push_back(m); });
    QObject::connect(&connection, &ServiceConnection::Ended, [this] { ++ended; });
  }

  // Connects and returns the service's side of the connection.
  QTcpSocket* Connect() {
    connection.Connect("127.0.0.1", server.serverPort());
    // Both conditions are needed, because ConnectFinished can arrive before the server has queued
    // the accepted socket, and nextPendingConnection has nothing to return until it has; a
    // timed-out pump gives nullptr, which the tests stop on with ASSERT_TRUE(peer).
    if (!PumpUntil([&] { return !finished.empty() && server.hasPendingConnections(); })) return nullptr;
    // back() is this attempt's result; an earlier refused attempt in the same test leaves its
    // false ahead of it.
    EXPECT_TRUE(finished.back());
    return server.nextPendingConnection();
  }

  QTcpServer server;
  ServiceConnection connection;
  // One entry per ConnectFinished, true on success, in the order they came.
  std::vector<bool> finished;
  std::vector<ProtocolMessage> received;
  // Counts Ended signals: tests expect 0 while the stream is healthy and exactly 1 after a
  // failure.
  int ended = 0;
};

TEST_F(ScriptedService, JoinsAFrameSentInPiecesAndHandsOutABurstOneByOne) {
  QTcpSocket* peer = Connect();
  ASSERT_TRUE(peer);
  const ProtocolMessage first(wire::MSG_KIND_DATA, wire::MSG_LOG_LIMIT, {1, 2, 3, 4});
  const QByteArray frame = Frame(first);
  // Only 3 bytes go out first, so not even the header is complete; after 50 ms nothing may have
  // been delivered, showing the connection waits for the rest.
  peer->write(frame.left(3));
  peer->flush();
  testing::Pump(std::chrono::milliseconds(50));
  EXPECT_TRUE(received.empty());
  peer->write(frame.mid(3));
  ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0], first);

  QByteArray burst;
  // Fifty frames with codes 1 to 50 go out in one write, so the total becomes 1 + 50 = 51 and the
  // last delivered must carry code 50, showing the burst is split into single messages in order.
  for (uint16_t code = 1; code <= 50; ++code) burst += Frame(ProtocolMessage(wire::MSG_KIND_DATA, code));
  peer->write(burst);
  ASSERT_TRUE(PumpUntil([&] { return received.size() == 51; }));
  EXPECT_EQ(received.back().Code(), 50);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(connection.IsOpen());
}

// A label for failure output and the test name, plus the raw bytes the peer sends as they are.
struct BrokenCase {
  const char* what;
  QByteArray bytes;
};

// Mixing the fixture with parameters gives each BrokenCase a fresh server and connection.
class BrokenStream : public ScriptedService, public ::testing::WithParamInterface<BrokenCase> {};

// For every broken stream exactly one Ended must arrive, the connection must report closed, and no
// message may have been delivered.
TEST_P(BrokenStream, EndsTheConnectionAndNothingElse) {
  QTcpSocket* peer = Connect();
  ASSERT_TRUE(peer);
  peer->write(GetParam().bytes);
  peer->flush();
  // The case's label goes onto the failure message, so a timeout says which stream failed.
  ASSERT_TRUE(PumpUntil([&] { return ended == 1; })) << GetParam().what;
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_TRUE(received.empty());
}

// std::data on the initializer_list points at its contiguous elements, which are copied into the
// QByteArray.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
  return QByteArray(reinterpret_cast<const char*>(std::data(bytes)), static_cast<qsizetype>(bytes.size()));
}

// The bytes are written out by hand rather than built with Frame, so the header fields named in
// each label can be set directly.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStream,
    ::testing::Values(
        BrokenCase{"wrong magic", Bytes({0xF4, 0x0E, 0x9D, 0x0B, 0, 0, 0, 10})},
        BrokenCase{"zero length", Bytes({0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, 0})},
        BrokenCase{"negative length", Bytes({0xF4, 0x0E, 0x9D, 0x0A, 0x80, 0, 0, 1})},
        BrokenCase{"over the cap", Bytes({0xF4, 0x0E, 0x9D, 0x0A, 0x7F, 0, 0, 0})},
        // A message whose length field promises more data than its frame holds.
        BrokenCase{"short message", Bytes({0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, 12, 0, 1, 0, 2, 1, 0x2D, 0, 0, 0, 9,
                                           1, 2})}),
    [](const auto& param) {
      // Test names may hold only letters, digits and underscores, so spaces become underscores,
      // e.g. "wrong magic" becomes wrong_magic.
      std::string name = param.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(ScriptedService, AServiceClosingMidFrameEndsTheConnection) {
  QTcpSocket* peer = Connect();
  ASSERT_TRUE(peer);
  // Only the first 12 bytes of a complete frame are sent before the peer closes, so the stream
  // ends with a frame unfinished; that must end the connection once and deliver nothing.
  peer->write(Frame(ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOG_LIMIT, {1, 2, 3, 4})).left(12));
  peer->flush();
  peer->close();
  ASSERT_TRUE(PumpUntil([&] { return ended == 1; }));
  EXPECT_TRUE(received.empty());
}

TEST_F(ScriptedService, ARefusedConnectIsReportedAndClosingSendsNoSignal) {
  // The port is read before closing, so the connect targets a port with no listener and is
  // refused.
  const quint16 port = server.serverPort();
  server.close();
  connection.Connect("127.0.0.1", port);
  ASSERT_TRUE(PumpUntil([&] { return !finished.empty(); }));
  EXPECT_FALSE(finished[0]);
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(connection.FailureReason(), "the connection was refused");

  // Listening again picks a new port; Connect reads serverPort() afresh, so it reaches it.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QTcpSocket* peer = Connect();
  ASSERT_TRUE(peer);
  // A close the console starts itself emits no Ended, even after 50 ms of pumping, and a Send
  // afterwards returns false.
  connection.Close();
  testing::Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(connection.Send(ProtocolMessage(wire::MSG_KIND_DATA, 1)));
}

TEST(ServiceConnectionDeadline, AConnectThatHangsEndsAtTheDeadline) {
  // A listener whose queue of unaccepted connections is full lets further connects hang.
  wire::FramedSocket listener;
  ASSERT_TRUE(listener.Listen(0, "127.0.0.1", 0));
  std::vector<std::unique_ptr<QTcpSocket>> fillers;
  // Four client sockets sit in the listener's queue of unaccepted connections, and 100 ms of
  // pumping lets them settle before the attempt under test.
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(std::make_unique<QTcpSocket>());
    fillers.back()->connectToHost(QHostAddress::LocalHost, listener.LocalPort());
  }
  testing::Pump(std::chrono::milliseconds(100));
  // The second argument is the connect deadline, 300 ms here; the pump allows 5 s, so a deadline
  // that never fires shows up as a failure rather than a hang.
  ServiceConnection connection(nullptr, std::chrono::milliseconds(300));
  std::vector<bool> finished;
  QObject::connect(&connection, &ServiceConnection::ConnectFinished, [&](bool ok) { finished.push_back(ok); });
  connection.Connect("127.0.0.1", listener.LocalPort());
  EXPECT_TRUE(connection.IsConnecting());
  ASSERT_TRUE(PumpUntil([&] { return !finished.empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(finished, std::vector<bool>{false});
  EXPECT_FALSE(connection.IsConnecting());
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(connection.FailureReason(), "no answer in time");
}

// Ignores answers and counts OnServiceDisconnected calls, so a test can check the sheet tells each
// registered page once when the service goes away.
class CountingPage final : public PageReceiver {
 public:
  void OnAnswer(PageMessage, const ProtocolMessage&) override {}
  void OnServiceDisconnected() override { ++disconnects; }
  int disconnects = 0;
};

TEST(ConsoleSheetConnection, AServiceThatGoesAwayClearsThePagesAndTheQueue) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  ConsoleSheet sheet;
  CountingPage page;
  sheet.RegisterPage(kConfigurationPage, &page);
  std::vector<bool> finished;
  QObject::connect(&sheet, &ConsoleSheet::ConnectFinished, [&](bool ok) { finished.push_back(ok); });
  sheet.ConnectService(server.serverPort(), "127.0.0.1");
  ASSERT_TRUE(PumpUntil([&] { return !finished.empty() && server.hasPendingConnections(); }));
  ASSERT_TRUE(finished[0]);
  QTcpSocket* peer = server.nextPendingConnection();

  // More than one turn's worth of requests: the rest follows on later turns.
  for (int i = 0; i < 25; ++i) sheet.SendRecord(ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_GET_PROXY));
  // Right after the 25 SendRecord calls, one turn's worth is already sent; if kSendsPerTurn were
  // 10, at most 15 could still be queued.
  EXPECT_LE(sheet.QueuedCount(), 25u - kSendsPerTurn);
  // Bytes are appended as they arrive and Next is called until it stops returning kFrame, so a
  // frame split across reads is counted only once it is complete.
  wire::FrameAssembler frames;
  int got = 0;
  ASSERT_TRUE(PumpUntil([&] {
    const QByteArray bytes = peer->readAll();
    frames.Append(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size())));
    std::vector<uint8_t> payload;
    while (frames.Next(payload) == wire::FrameAssembler::Result::kFrame) ++got;
    return got == 25;
  }));
  // Once all 25 frames have reached the peer, nothing may remain queued.
  EXPECT_EQ(sheet.QueuedCount(), 0u);

  // Closing the peer must tell the page once, leave the sheet disconnected and leave the queue
  // empty.
  peer->close();
  ASSERT_TRUE(PumpUntil([&] { return page.disconnects == 1; }));
  EXPECT_FALSE(sheet.IsConnected());
  EXPECT_EQ(sheet.QueuedCount(), 0u);
}

// A failed connect says why, once, in the sheet's own line, and the pages say they are not
// connected; a service that accepts but never answers the login is left at the deadline.
TEST(ConsoleSheetConnection, AFailedConnectAndALoginWithoutAnswerAreToldInTheSheet) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const quint16 port = server.serverPort();
  // A closed port gives a refused connect; the 300 ms deadline below is what ends the later login
  // that gets no answer.
  server.close();
  ConsoleSheet sheet(nullptr, std::chrono::milliseconds(300));
  CountingPage page;
  sheet.RegisterPage(kConfigurationPage, &page);
  std::vector<bool> finished;
  QObject::connect(&sheet, &ConsoleSheet::ConnectFinished, [&](bool ok) { finished.push_back(ok); });
  sheet.ConnectService(port, "127.0.0.1");
  ASSERT_TRUE(PumpUntil([&] { return !finished.empty(); }));
  EXPECT_EQ(sheet.ConnectionText(),
            QString("Could not connect to 127.0.0.1 port %1: the connection was refused.").arg(port));
  // The Setup page then disconnects: the reason stays.
  sheet.DisconnectService();
  EXPECT_EQ(sheet.ConnectionText(),
            QString("Could not connect to 127.0.0.1 port %1: the connection was refused.").arg(port));

  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  sheet.ConnectService(server.serverPort(), "127.0.0.1");
  ASSERT_TRUE(PumpUntil([&] { return sheet.IsConnected(); }));
  EXPECT_EQ(sheet.ConnectionText(), QString("Connected to 127.0.0.1 port %1.").arg(server.serverPort()));
  // Taken here because the refused connect and DisconnectService may already have counted; only
  // the login's effect is checked.
  const int before = page.disconnects;
  // The server accepts but never answers, so after the deadline the sheet must drop the
  // connection, tell the page once more and name the login in its text.
  sheet.SendRecord(ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN, {'p', 'w'}));
  ASSERT_TRUE(PumpUntil([&] { return !sheet.IsConnected(); }, std::chrono::seconds(5)));
  EXPECT_EQ(page.disconnects, before + 1);
  EXPECT_EQ(sheet.ConnectionText(),
            QString("The service at 127.0.0.1 port %1 did not answer the login.").arg(server.serverPort()));
}

// However much the service sends at once, the console holds only a bounded part of it and hands
// every message out in order.
TEST_F(ScriptedService, WhatTheConsoleHoldsOfAFloodIsBounded) {
  QTcpSocket* peer = Connect();
  ASSERT_TRUE(peer);
  constexpr int kMessages = 200000;
  QByteArray flood;
  for (int i = 0; i < kMessages; ++i) {
    const auto id = static_cast<uint32_t>(i);
    // Each message carries its index in its first three data bytes, low byte first; 200000 fits,
    // being below 16777216.
    flood += Frame(ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS,
                                   {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id >> 16), 0, 2, 0, 0, 0}));
  }
  // The flood must exceed four times the read buffer plus one chunk, so it cannot all be held at
  // once and the peak check has meaning.
  ASSERT_GT(flood.size(), 4 * (kSocketReadBuffer + kReadChunk));
  peer->write(flood);
  ASSERT_TRUE(PumpUntil([&] { return received.size() == kMessages; }, std::chrono::seconds(60)));
  // Over the whole flood, what the connection holds at its peak stays within the read buffer plus
  // two read chunks.
  EXPECT_LE(connection.PeakHeldBytes(), static_cast<size_t>(kSocketReadBuffer + 2 * kReadChunk));
  for (int i : {0, 1, kMessages / 2, kMessages - 1}) {
    // Only the low byte is compared: for index 100000 (0x186A0) that is 0xA0, or 160.
    EXPECT_EQ(received[static_cast<size_t>(i)].Data()[0], static_cast<uint8_t>(i)) << i;
  }
  EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace velmora::tessaly
