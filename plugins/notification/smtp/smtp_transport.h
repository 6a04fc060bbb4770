#pragma once
// The TCP connection under a mail session: a non-blocking socket on which every step has a
// deadline, so that a server that stops answering or stops reading cannot hold the caller.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::smtp {

// The IPv4 address of a server given as a dotted quad or a host name (its first address).
std::optional<in_addr> ResolveIPv4(const std::string& server);

class SmtpTransport {
 public:
  enum class ReplyStatus {
    Complete,  // the final line of a reply arrived
    TimedOut,  // the time-out passed first
    Broken,    // the connection ended or failed, or the reply grew beyond kMaxReplyBytes
  };

  SmtpTransport() = default;
  ~SmtpTransport() { Close(); }
  SmtpTransport(const SmtpTransport&) = delete;
  SmtpTransport& operator=(const SmtpTransport&) = delete;

  bool Connect(in_addr address, uint16_t port, std::chrono::milliseconds timeout);
  bool IsOpen() const { return fd_ >= 0; }

  // Drops what the server sent without being asked.
  void DropUnasked();

  // Sends `data` in pieces of at most kPieceSize bytes; each piece must be taken by the system
  // within `pieceTimeout`. After each piece `afterPiece(bytesSent)` may stop the send (false).
  bool Send(std::string_view data, std::chrono::milliseconds pieceTimeout,
            const std::function<bool(size_t)>& afterPiece);

  // Reads one reply: its lines up to the final one ("ddd " or "ddd" after any "ddd-" lines),
  // however the server splits them, within `timeout`. `text` gets the reply without its last
  // line end (at most kMaxReplyText bytes), also the part read when the reply stays incomplete.
  ReplyStatus ReadReply(std::chrono::milliseconds timeout, std::string& text);

  // Shuts the connection down in both directions and closes it.
  void Close();

  static constexpr size_t kPieceSize = 1024;
  static constexpr size_t kMaxReplyText = 1023;
  static constexpr size_t kMaxReplyBytes = 64 * 1024;  // a longer reply is no SMTP reply

 private:
  int fd_ = -1;
};

}  // namespace velmora::smtp
