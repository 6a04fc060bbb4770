#pragma once
// A TCP/IPv4 socket that sends and receives whole link frames. The socket is always
// non-blocking; every wait has a deadline. A failure that ends the conversation (a broken
// frame, a receive or send error, the peer closing, a deadline passed while sending) closes the
// socket, which the owner learns from IsClosed(); "nothing yet" leaves it open.
//
// Received bytes are kept in a per-connection buffer, so a frame may arrive in any number of
// pieces. Frames to send can also be queued and flushed without blocking, for owners that wait
// on several things at once.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/wire/link_frame.h"

namespace velmora::wire {

inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kDefaultSendTimeout{10000};

class FramedSocket {
 public:
  // Why the socket closed itself. The owner's own Close() leaves it as it was; a new socket
  // (Create, Attach) starts from kNone.
  enum class Ending {
    kNone,
    kPeerClosed,   // the peer ended the connection in order
    kBrokenFrame,  // the peer sent bytes that are not a frame
    kFailed,       // a receive or send failed, or a send passed its deadline (LastError says why)
  };

  FramedSocket() = default;
  ~FramedSocket();
  FramedSocket(const FramedSocket&) = delete;
  FramedSocket& operator=(const FramedSocket&) = delete;

  // Makes a new TCP/IPv4 socket (closing an open one first) and fills the endpoint: an empty host
  // means every local address; a dotted IPv4 address is used as it is, anything else is resolved
  // by name and the first IPv4 address found is used. False when the socket cannot be made or
  // the name does not resolve.
  bool Create(uint16_t port, std::string_view host = {});
  // Create, then connect within `timeout`. True when connected.
  bool Connect(uint16_t port, std::string_view host,
               std::chrono::milliseconds timeout = kDefaultConnectTimeout);
  // Create, bind (address reuse on) and listen.
  bool Listen(uint16_t port, std::string_view host, int backlog);
  // Connects from a given local address (port 0: any), for a client that must appear to come
  // from one address of several.
  bool ConnectFrom(std::string_view localAddress, uint16_t port, std::string_view host,
                   std::chrono::milliseconds timeout = kDefaultConnectTimeout);

  // Takes one pending connection of a listening socket: its handle (non-blocking, closed on
  // exec) and the peer's address, or -1 when none is pending or the accept failed.
  int Accept(sockaddr_in* peer);
  // Adopts an accepted socket handle (closing an open one first).
  void Attach(int handle);
  bool IsClosed() const { return fd_ < 0; }
  // Shuts the socket down both ways and closes it; nothing on a closed socket. The buffers'
  // memory is given back.
  void Close();

  // The largest frame payload taken from now on (kMaxFramePayload unless set): a peer that has
  // not logged in yet may send no more than its login needs. A frame announcing more closes the
  // connection.
  void SetMaxPayload(size_t maxPayload) { in_.SetMaxPayload(maxPayload); }
  // Memory held for received bytes not yet taken (for tests of memory use).
  size_t InputCapacity() const { return in_.Capacity(); }
  int Handle() const { return fd_; }
  const sockaddr_in& Endpoint() const { return endpoint_; }
  // The local port the socket is bound to (0 when closed or unbound).
  uint16_t LocalPort() const;

  // Takes one frame that has fully arrived, reading what the socket holds without waiting.
  // False when no whole frame is there yet (the socket stays open) or the connection failed or
  // was closed by the peer (the socket is then closed).
  bool ReceiveFrame(std::vector<uint8_t>& payload);
  // The same, waiting up to `timeout` for the frame to arrive.
  bool ReceiveFrame(std::vector<uint8_t>& payload, std::chrono::milliseconds timeout);

  // Sends one frame around `payload`, waiting up to `timeout` for the socket to take it all.
  // An empty payload, or one over the frame cap, is refused (false) and the socket stays open;
  // a failure or a passed deadline closes the socket.
  bool SendFrame(std::span<const uint8_t> payload,
                 std::chrono::milliseconds timeout = kDefaultSendTimeout);

  // Queues one frame for sending without waiting; false (nothing queued) for an empty payload,
  // one over the cap, or a closed socket.
  bool QueueFrame(std::span<const uint8_t> payload);
  // Sends what the socket takes now of the queued frames. False when the connection failed (the
  // socket is then closed).
  bool Flush();
  size_t PendingOutput() const { return out_.size() - outSent_; }

  // Hands the socket, in one call and without waiting, as much of `pieces` (bytes of encoded
  // frames, in order) as it takes now: the number of bytes taken, 0 when it takes nothing now,
  // nullopt when the connection failed (the socket is then closed). Frames queued with
  // QueueFrame must have gone first.
  std::optional<size_t> SendPieces(std::span<const std::span<const uint8_t>> pieces);

  Ending LastEnding() const { return ending_; }
  // The system's error number of a kFailed ending; 0 otherwise.
  int LastError() const { return lastError_; }

 private:
  void CloseFor(Ending ending, int error = 0);
  bool MakeSocket();
  bool WaitFor(short events, std::chrono::steady_clock::time_point deadline);
  bool ConnectTo(std::chrono::milliseconds timeout);

  int fd_ = -1;
  sockaddr_in endpoint_{};
  FrameAssembler in_;
  std::vector<uint8_t> out_;
  size_t outSent_ = 0;
  Ending ending_ = Ending::kNone;
  int lastError_ = 0;
};

}  // namespace velmora::wire
