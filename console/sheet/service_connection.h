#pragma once
// The console's one connection to a service: link frames over a TCP socket that the Qt event
// loop watches. Connecting never blocks: Connect starts the attempt and ConnectFinished reports
// it, at the latest after the deadline, with the reason of a failure.
//
// Reading is flow-controlled: the socket holds at most kSocketReadBuffer bytes that the console
// has not taken, and bytes are taken from it only when the next message needs them, a chunk at
// a time; what the service sends beyond that waits in the network, which slows the service down.
// Messages are handed out for a few milliseconds per turn of the event loop, so a flood of
// answers never holds the window and never piles up in memory. A stream that cannot be a frame
// sequence, a message that does not parse, an error or the service closing ends the connection
// (Ended), never the console. The memory of a large message is given back to the system once it
// has been handed out, so that a large answer (a log text) does not leave the console at its size.

#include <QObject>
#include <QString>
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
// Bytes the socket takes from the network ahead of the console, and how many the console takes
// from it at once.
inline constexpr qint64 kSocketReadBuffer = 256 * 1024;
inline constexpr qint64 kReadChunk = 64 * 1024;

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
  // Why the last attempt failed ("the connection was refused" ...); empty after a success.
  const QString& FailureReason() const { return failure_; }
  // Whether a message handed to Send now leaves without piling up.
  bool IsWritable() const;
  // IsWritable; when it is not, Writable follows once the socket has taken enough.
  bool CheckWritable();
  // Sends one message; false when not connected.
  bool Send(const wire::ProtocolMessage& message);

  // The service's bytes the console holds and has not handed out yet (in the socket and in the
  // frame being joined), now and at most since the connection opened.
  size_t HeldBytes() const;
  size_t PeakHeldBytes() const { return peakHeld_; }

 signals:
  void ConnectFinished(bool connected);
  void MessageReceived(const wire::ProtocolMessage& message);
  // The service closed the connection, it failed, or the service sent what cannot be read.
  void Ended();
  // The socket took enough of what waited that sending may go on.
  void Writable();

 private:
  void OnConnected();
  void OnError();
  void OnDeadline();
  void OnReadyRead();
  void HandleNextFrames();
  bool TakeChunk();
  void FailAttempt(const QString& reason);
  void EndByService();

  QTcpSocket socket_;
  QTimer deadline_;
  wire::FrameAssembler frames_;
  QString failure_;
  size_t peakHeld_ = 0;
  bool open_ = false;
  bool connecting_ = false;
  bool turnScheduled_ = false;
  bool wasFull_ = false;
};

}  // namespace velmora::tessaly
