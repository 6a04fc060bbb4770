/*
 * Runs one request-and-answer exchange with the kernel's routing netlink. It opens a fresh socket
 * bound to a kernel-chosen port, stamps the request with a new sequence number and that port, and
 * reads datagrams until an acknowledgement, an error or a dump's done message. Receive waits with
 * poll against one deadline shared by the whole exchange and drops anything not sent by the
 * kernel. NetlinkTransact splits each datagram with rtnl::SplitDatagram and keeps only the
 * messages carrying its own sequence and port.
 */
#include "platform/netif/netlink_socket.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/netif/rtnetlink_messages.h"
#include "platform/posix/owned_descriptor.h"

namespace velmora::netif {

namespace {

uint32_t NextSequence() {
  // Starts at the process ID shifted left by 8 and counts up atomically, so concurrent callers
  // each get a distinct number.
  static std::atomic<uint32_t> sequence{static_cast<uint32_t>(::getpid()) << 8};
  return ++sequence;
}

// Receives one datagram before the deadline; its size, or a negative errno.
ssize_t Receive(int fd, std::vector<uint8_t>& buffer, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -ETIMEDOUT;
    pollfd wait{fd, POLLIN, 0};
    // The remaining time is truncated to whole milliseconds, so one extra millisecond keeps poll
    // from waking just short of the deadline. A timeout or EINTR loops back to the deadline check.
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno != EINTR) return -errno;
    if (ready <= 0) continue;
    sockaddr_nl from{};
    iovec vector{buffer.data(), buffer.size()};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    const ssize_t n = ::recvmsg(fd, &header, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -errno;
    }
    // A datagram larger than the buffer has lost its tail, so it is reported as an error rather
    // than parsed in part.
    if ((header.msg_flags & MSG_TRUNC) != 0) return -EMSGSIZE;
    if (from.nl_pid != 0) continue;  // only the kernel answers
    return n;
  }
}

}  // namespace

int NetlinkTransact(std::vector<uint8_t> request, std::vector<NetlinkReply>& replies,
                    std::chrono::milliseconds limit) {
  replies.clear();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  posix::OwnedDescriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (socket.Get() < 0) return -errno;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  // Binding with port 0 lets the kernel choose the port; getsockname reads it back for stamping
  // the request and matching replies.
  if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return -errno;
  socklen_t localSize = sizeof local;
  if (::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return -errno;

  const bool dump = rtnl::IsDumpRequest(request);
  const uint32_t sequence = NextSequence();
  if (request.size() < sizeof(nlmsghdr)) return -EINVAL;
  std::memcpy(request.data() + offsetof(nlmsghdr, nlmsg_seq), &sequence, sizeof sequence);
  std::memcpy(request.data() + offsetof(nlmsghdr, nlmsg_pid), &local.nl_pid, sizeof local.nl_pid);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.Get(), request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(request.size()))
    return -errno;

  // Dump replies come in datagrams of up to 32 KiB; one more page leaves room.
  std::vector<uint8_t> buffer(36 * 1024);
  bool interrupted = false;
  std::vector<rtnl::Message> messages;
  for (;;) {
    const ssize_t n = Receive(socket.Get(), buffer, deadline);
    if (n < 0) return static_cast<int>(n);
    messages.clear();
    if (!rtnl::SplitDatagram(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)), messages))
      return -EBADMSG;
    for (const auto& message : messages) {
      if (message.sequence != sequence || message.port != local.nl_pid) continue;
      if ((message.flags & NLM_F_DUMP_INTR) != 0) interrupted = true;
      if (message.type == NLMSG_ERROR) {
        int code = 0;
        if (!rtnl::ErrorCode(message.payload, code)) return -EBADMSG;
        // Any error ends the exchange. A zero code acknowledges a non-dump request, and the
        // replies gathered before it are kept.
        if (code != 0 || !dump) return code;
        continue;
      }
      if (message.type == NLMSG_DONE) {
        int code = 0;
        // The done message may carry an error code of its own. A dump that a change interrupted
        // returns -EINTR so that the caller can ask again.
        if (rtnl::ErrorCode(message.payload, code) && code < 0) return code;
        return interrupted ? -EINTR : 0;
      }
      if (message.type == NLMSG_NOOP || message.type == NLMSG_OVERRUN) continue;
      replies.push_back({message.type, std::vector<uint8_t>(message.payload.begin(), message.payload.end())});
    }
  }
}

}  // namespace velmora::netif
