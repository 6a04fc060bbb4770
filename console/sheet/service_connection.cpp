#include "console/sheet/service_connection.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "protocol/wire/kept_memory.h"

namespace velmora::tessaly {

namespace {

QString ReasonOf(QAbstractSocket::SocketError error, const QString& text) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return "the connection was refused";
    case QAbstractSocket::HostNotFoundError: return "the name was not found";
    case QAbstractSocket::SocketTimeoutError: return "no answer in time";
    case QAbstractSocket::NetworkError: return "the network cannot reach it";
    default: return text;
  }
}

}  // namespace

ServiceConnection::ServiceConnection(QObject* parent, std::chrono::milliseconds connectDeadline)
    : QObject(parent) {
  socket_.setReadBufferSize(kSocketReadBuffer);
  deadline_.setSingleShot(true);
  deadline_.setInterval(connectDeadline);
  connect(&deadline_, &QTimer::timeout, this, &ServiceConnection::OnDeadline);
  connect(&socket_, &QTcpSocket::connected, this, &ServiceConnection::OnConnected);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &ServiceConnection::OnError);
  connect(&socket_, &QTcpSocket::disconnected, this, &ServiceConnection::OnError);
  connect(&socket_, &QTcpSocket::readyRead, this, &ServiceConnection::OnReadyRead);
  connect(&socket_, &QTcpSocket::bytesWritten, this, [this] {
    if (wasFull_ && IsWritable()) {
      wasFull_ = false;
      emit Writable();
    }
  });
}

ServiceConnection::~ServiceConnection() {
  // The socket outlives the timer among the members, and its teardown must not call back here.
  QObject::disconnect(&socket_, nullptr, this, nullptr);
  socket_.abort();
}

void ServiceConnection::Connect(const QString& host, uint16_t port) {
  Close();
  connecting_ = true;
  failure_.clear();
  deadline_.start();
  socket_.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void ServiceConnection::Close() {
  deadline_.stop();
  const bool wasActive = open_ || connecting_;
  // What the console already handed over still leaves, as it would have with a blocking send.
  if (open_) socket_.flush();
  open_ = false;
  connecting_ = false;
  frames_.Reset();
  turnScheduled_ = false;
  wasFull_ = false;
  if (wasActive || socket_.state() != QAbstractSocket::UnconnectedState) {
    // Signals of the socket's own teardown must not be read as the service ending.
    const QSignalBlocker block(socket_);
    socket_.abort();
  }
}

bool ServiceConnection::IsWritable() const { return open_ && socket_.bytesToWrite() < kMaxUnsentBytes; }

bool ServiceConnection::CheckWritable() {
  if (IsWritable()) return true;
  wasFull_ = open_;
  return false;
}

bool ServiceConnection::Send(const wire::ProtocolMessage& message) {
  if (!open_) return false;
  const std::vector<uint8_t> frame = wire::EncodeFrame(message.Serialise());
  return socket_.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size())) ==
         static_cast<qint64>(frame.size());
}

size_t ServiceConnection::HeldBytes() const {
  return frames_.Buffered() + static_cast<size_t>(std::max<qint64>(socket_.bytesAvailable(), 0));
}

void ServiceConnection::OnConnected() {
  if (!connecting_) return;
  deadline_.stop();
  connecting_ = false;
  open_ = true;
  peakHeld_ = 0;
  emit ConnectFinished(true);
}

void ServiceConnection::OnError() {
  if (connecting_) {
    FailAttempt(ReasonOf(socket_.error(), socket_.errorString()));
  } else if (open_) {
    EndByService();
  }
}

void ServiceConnection::OnDeadline() {
  if (connecting_) FailAttempt("no answer in time");
}

void ServiceConnection::FailAttempt(const QString& reason) {
  Close();
  failure_ = reason;
  emit ConnectFinished(false);
}

void ServiceConnection::OnReadyRead() {
  // A turn already waiting hands out what came; this one starts handing out.
  if (open_ && !turnScheduled_) HandleNextFrames();
}

// Takes one chunk of what the socket holds into the frame being joined; false when it holds
// nothing.
bool ServiceConnection::TakeChunk() {
  const qint64 available = std::min(socket_.bytesAvailable(), kReadChunk);
  if (available <= 0) return false;
  const std::span<uint8_t> room = frames_.Reserve(static_cast<size_t>(available));
  const qint64 got = socket_.read(reinterpret_cast<char*>(room.data()), static_cast<qint64>(room.size()));
  frames_.Commit(got > 0 ? static_cast<size_t>(got) : 0);
  peakHeld_ = std::max(peakHeld_, HeldBytes());
  return got > 0;
}

void ServiceConnection::HandleNextFrames() {
  turnScheduled_ = false;
  QElapsedTimer turn;
  turn.start();
  // A handler that closes the connection stops what follows.
  while (open_) {
    std::vector<uint8_t> payload;
    switch (frames_.Next(payload)) {
      case wire::FrameAssembler::Result::kNeedMore:
        // Bytes are taken only when a message needs them; without any, readyRead goes on.
        if (!TakeChunk()) return;
        continue;
      case wire::FrameAssembler::Result::kBroken:
        EndByService();
        return;
      case wire::FrameAssembler::Result::kFrame:
        break;
    }
    const bool large = wire::IsLargeBuffer(payload.size());
    {
      wire::ProtocolMessage message;
      const bool read = message.Read(payload);
      std::vector<uint8_t>().swap(payload);
      if (!read) {
        EndByService();
        return;
      }
      emit MessageReceived(message);
    }
    // A large answer has been shown and freed: its pages go back to the system.
    if (large) wire::ReturnFreedMemory();
    if (turn.elapsed() >= kReceiveTurn.count() && open_) {
      // The rest waits for the next turn, after the window has handled its other events.
      turnScheduled_ = true;
      QTimer::singleShot(0, this, [this] {
        if (turnScheduled_) HandleNextFrames();
      });
      return;
    }
  }
}

void ServiceConnection::EndByService() {
  Close();
  emit Ended();
}

}  // namespace velmora::tessaly
