#pragma once
// The console's one connection to a service: link frames over a TCP socket that the Qt event
// loop watches. Connecting never blocks: Connect starts the attempt and ConnectFinished reports
// it, at the latest after the deadline. Received bytes go into the shared frame assembler; each
// whole frame is read as one message, and messages are handed out for a few milliseconds per
// turn of the event loop, so a burst of answers never holds the window. A stream that cannot be a frame sequence, a message that
// does not parse, an error or the service closing ends the connection (Ended), never the
// console.

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "protocol/wire/link_frame.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::tessaly {

inline constexpr std::chrono::milliseconds kConnectDeadline{10000};
// How long received messages are handed out in one turn of the event loop.
inline constexpr std::chrono::milliseconds kReceiveTurn{10};
// Bytes the socket may hold unsent before the console counts it as not writable.
inline constexpr qint64 kMaxUnsentBytes = 256 * 1024;

class ServiceConnection : public QObject {
  Q_OBJECT

 public:
  explicit ServiceConnection(QObject* parent = nullptr,
                             std::chrono::milliseconds connectDeadline = kConnectDeadline);
  ~ServiceConnection() override;

  // Starts connecting to host:port over IPv4, closing an earlier connection first.
  void Connect(const QString& host, uint16_t port);
  // Ends the connection or the attempt; no signal follows.
  void Close();
  bool IsOpen() const { return open_; }
  bool IsConnecting() const { return connecting_; }
  // Whether a message handed to Send now leaves without piling up.
  bool IsWritable() const;
  // IsWritable; when it is not, Writable follows once the socket has taken enough.
  bool CheckWritable();
  // Sends one message; false when not connected.
  bool Send(const link::ProtocolMessage& message);

 signals:
  void ConnectFinished(bool connected);
  void MessageReceived(const link::ProtocolMessage& message);
  // The service closed the connection, it failed, or the service sent what cannot be read.
  void Ended();
  // The socket took enough of what waited that sending may go on.
  void Writable();

 private:
  void OnConnected();
  void OnError();
  void OnDeadline();
  void OnReadyRead();
  void HandleNextFrame();
  void EndByService();

  QTcpSocket socket_;
  QTimer deadline_;
  link::FrameAssembler frames_;
  bool open_ = false;
  bool connecting_ = false;
  bool frameScheduled_ = false;
  bool wasFull_ = false;
};

}  // namespace velmora::tessaly
