#include "service/monitor/pair/ha_link_worker.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/crypto/hmac_sha256.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/monitor/pair/standby_link_codes.h"
#include "protocol/wire/link_liveness.h"

namespace velmora::pair {

using wire::ProtocolMessage;
using wire::MSG_KIND_DATA;
using wire::MSG_ACTIVE_LINK_STATE;
using wire::MSG_HA_MODE;
using wire::MSG_STANDBY_LISTEN_STATE;
using namespace engine;

namespace {

constexpr std::chrono::milliseconds kConnectTimeout{5000};
constexpr std::chrono::milliseconds kSendTimeout{2000};
constexpr int kQueueLookMs = 100;

std::string Dotted(uint32_t networkOrder) {
  in_addr a{};
  a.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

HaLinkWorker::HaLinkWorker(PairRole& pair, StandbyServer& server, RecordQueue<HaCommand>& queue,
                           LinkKeySource keySource)
    : pair_(pair), server_(server), queue_(queue), keySource_(std::move(keySource)) {}

HaLinkWorker::~HaLinkWorker() { link_.Close(); }

void HaLinkWorker::Queue(uint32_t command, ProtocolMessage message) {
  queue_.Push(HaCommand{command, 0, std::move(message)});
}

bool HaLinkWorker::ActiveRole() const { return ha::IsActiveSide(pair_.Mode()); }

// Queued commands come first, also once the pool is stopping: the disconnect queued at the
// service's stop always runs, and with it the release of the production address. In between the
// thread sleeps on the queue's wake descriptor and, while the active's link is open, on the link.
bool HaLinkWorker::WaitForJob(RecordQueue<HaCommand>& queue, HaCommand& out, const std::function<bool()>& stop) {
  const int wake = queue.WakeHandle();
  for (;;) {
    queue.ClearWake();
    if (!queue.Pop(out)) return true;
    if (stop()) return false;
    const bool watchLink = !link_.IsClosed() && ActiveRole();
    pollfd fds[2] = {{wake, POLLIN, 0}, {watchLink ? link_.Handle() : -1, POLLIN, 0}};
    // Without a wake descriptor the queue is looked at every so often instead.
    if (::poll(fds, 2, wake < 0 ? kQueueLookMs : -1) < 0 && errno != EINTR) {
      pollfd pause{-1, 0, 0};
      ::poll(&pause, 1, kQueueLookMs);
    }
    if (fds[1].revents != 0) ReadLink();
  }
}

void HaLinkWorker::ReadLink() {
  std::vector<uint8_t> payload;
  bool broken = false;
  while (link_.ReceiveFrame(payload)) {
    ProtocolMessage message;
    if (!message.Read(payload)) {
      link_.Close();
      broken = true;
      break;
    }
    if (attached_) pair_.HandlePeerMessage(HA_EVT_MESSAGE, message);
  }
  if (link_.IsClosed()) LinkEnded(broken);
}

// What follows depends on how the link ended. The standby closing it is a close event: the
// disconnect runs and clears the connect request. A broken frame leaves the request and the
// release action as they are. A link that failed (no answer to the liveness probes, a reset)
// lost a standby that may be gone or cut off: the address is released as at a close, so that the
// pair never holds it twice, but the request stays and the next heartbeat tick reconnects.
void HaLinkWorker::LinkEnded(bool brokenMessage) {
  const wire::FramedSocket::Ending ending = brokenMessage ? wire::FramedSocket::Ending::kBrokenFrame
                                                          : link_.LastEnding();
  switch (ending) {
    case wire::FramedSocket::Ending::kPeerClosed: Queue(HA_CMD_DISCONNECT); return;
    case wire::FramedSocket::Ending::kBrokenFrame:
      pair_.Log("High availability link closed: the standby sent a broken frame");
      break;
    case wire::FramedSocket::Ending::kFailed:
      pair_.Log(std::string("High availability link lost: ") + std::strerror(link_.LastError()));
      if (attached_) pair_.HandlePeerMessage(HA_EVT_DISCONNECTED, ProtocolMessage());
      break;
    case wire::FramedSocket::Ending::kNone: break;
  }
  Queue(HA_CMD_REPORT_LINK);
}

void HaLinkWorker::ToConsoles(uint16_t code, std::vector<uint8_t> data) {
  ConsoleOutlet* outlet = pair_.Engine().Outlet();
  if (outlet && outlet->HasClients()) outlet->SendToAll(MSG_KIND_DATA, code, std::move(data));
}

void HaLinkWorker::Handle(HaCommand& command) {
  switch (command.command) {
    case HA_CMD_ATTACH: attached_ = true; break;
    case HA_CMD_HEARTBEAT: {
      const uint32_t mode = pair_.Mode();
      if (ha::IsActiveSide(mode)) {
        if (connectRequested_ && link_.IsClosed() && attached_) {
          pair_.HandlePeerMessage(HA_EVT_RECONNECT, ProtocolMessage());
        }
      } else if (ha::IsStandbySide(mode)) {
        if (server_.IsRunning()) server_.Send(0, ProtocolMessage(MSG_KIND_DATA, HA_HEARTBEAT));
      }
      break;
    }
    case HA_CMD_CONNECT: Connect(); break;
    case HA_CMD_DISCONNECT: Disconnect(); break;
    case HA_CMD_REPORT_LINK:
      ToConsoles(MSG_ACTIVE_LINK_STATE, wire::U32Data(link_.IsClosed() ? ha::HA_LINK_DOWN : ha::HA_LINK_UP));
      break;
    case HA_CMD_START_LISTEN: StartListen(); break;
    case HA_CMD_STOP_LISTEN: StopListen(); break;
    case HA_CMD_REPORT_LISTEN:
      ToConsoles(MSG_STANDBY_LISTEN_STATE, wire::U32Data(server_.IsRunning() ? ha::HA_LISTENING : ha::HA_NOT_LISTENING));
      break;
    case HA_CMD_TO_CONSOLES: {
      ConsoleOutlet* outlet = pair_.Engine().Outlet();
      if (outlet && outlet->HasClients()) {
        const auto data = command.message.Data();
        outlet->SendToAll(command.message.Kind(), command.message.Code(), {data.begin(), data.end()});
      }
      break;
    }
    case HA_CMD_SEND_LINK: SendLink(command.message); break;
    case HA_CMD_SEND_SESSIONS:
      if (server_.IsRunning()) server_.Send(command.session, command.message);
      break;
    case HA_CMD_FAILBACK: SendLink(ProtocolMessage(MSG_KIND_DATA, HA_FAILBACK_REQUEST)); break;
    case HA_CMD_REPORT_MODE: ToConsoles(MSG_HA_MODE, ha::WriteHaModeNotice(pair_.Mode())); break;
    default: break;
  }
}

void HaLinkWorker::Connect() {
  connectRequested_ = true;
  const ha::ActiveFields active = pair_.Active().Fields();
  if (link_.IsClosed() && active.standbyAddress != 0) {
    std::string why;
    const auto key = keySource_(why);
    if (!key) {
      pair_.Log("High availability link not started: " + why);
    } else if (!link_.Connect(static_cast<uint16_t>(active.standbyPort), Dotted(active.standbyAddress),
                              kConnectTimeout)) {
      pair_.Log("High availability link not started: no connection to the standby at " +
                                  Dotted(active.standbyAddress) + ":" + std::to_string(active.standbyPort));
      link_.Close();
    } else if (!wire::WatchLinkLiveness(link_.Handle())) {
      pair_.Log("High availability link not started: the connection cannot watch the standby");
      link_.Close();
    } else if (!ProveKey(*key, why)) {
      pair_.Log("High availability link closed: " + why);
      link_.Close();
    } else if (!SendHello()) {
      Queue(HA_CMD_DISCONNECT);
    }
  }
  Queue(HA_CMD_REPORT_LINK);
}

bool HaLinkWorker::ProveKey(const LinkKey& key, std::string& why) {
  const auto challenge = crypto::RandomBytes(kChallengeSize);
  if (!challenge ||
      !link_.SendFrame(ProtocolMessage(MSG_KIND_DATA, HA_AUTH_CHALLENGE, *challenge).Serialise(), kSendTimeout)) {
    why = "the challenge could not be sent";
    return false;
  }
  std::vector<uint8_t> payload;
  ProtocolMessage answer;
  if (!link_.ReceiveFrame(payload, kLinkProofDeadline) || !answer.Read(payload) || answer.Kind() != MSG_KIND_DATA ||
      answer.Code() != HA_AUTH_ANSWER || answer.Data().size() <= kChallengeSize) {
    why = "the standby did not answer the key challenge";
    return false;
  }
  const auto data = answer.Data();
  const auto standbyChallenge = data.first(kChallengeSize);
  if (!CheckLinkProof(key, LinkRole::kStandby, *challenge, standbyChallenge, data.subspan(kChallengeSize))) {
    why = "the standby does not hold this pair's key";
    return false;
  }
  const auto proof = LinkProof(key, LinkRole::kActive, standbyChallenge, *challenge);
  if (proof.empty() ||
      !link_.SendFrame(ProtocolMessage(MSG_KIND_DATA, HA_AUTH_PROOF, proof).Serialise(), kSendTimeout)) {
    why = "the key proof could not be sent";
    return false;
  }
  return true;
}

bool HaLinkWorker::SendHello() {
  const ha::ActiveFields active = pair_.Active().Fields();
  std::vector<uint8_t> hello;
  if (active.useComputerName) {
    char host[128] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    hello.assign(host, host + sizeof host);
  } else {
    std::string id;
    if (!pair_.Active().GetComputerId(id)) return false;
    hello.assign(id.begin(), id.end());
  }
  SendLink(ProtocolMessage(MSG_KIND_DATA, HA_HELLO, std::move(hello)));
  return true;
}

// The link state and the server state are reported to the consoles when they change (the
// console's own commands ask for a report besides).
void HaLinkWorker::Disconnect() {
  const bool changed = connectRequested_ || !link_.IsClosed();
  connectRequested_ = false;
  if (attached_) pair_.HandlePeerMessage(HA_EVT_DISCONNECTED, ProtocolMessage());
  if (!link_.IsClosed()) {
    // What the standby sent last is read first, so that closing does not reset the connection
    // before the standby has read what this side sent.
    std::vector<uint8_t> payload;
    while (link_.ReceiveFrame(payload)) {
    }
    link_.Close();
  }
  if (changed) Queue(HA_CMD_REPORT_LINK);
}

void HaLinkWorker::SendLink(const ProtocolMessage& message) {
  if (link_.IsClosed()) return;
  pollfd fd{link_.Handle(), POLLOUT, 0};
  if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLOUT)) return;  // cannot take it now: dropped
  if (!link_.SendFrame(message.Serialise(), kSendTimeout) && link_.IsClosed()) LinkEnded(false);
}

// Starting and stopping the standby server happen only here; the service's pending fail-over
// timer acts only while the server runs.
void HaLinkWorker::StartListen() {
  const ha::StandbyFields standby = pair_.Standby().Fields();
  std::string why;
  const auto key = keySource_(why);
  if (!key) {
    pair_.Log("High availability standby server not started: " + why);
  } else if (!server_.IsRunning()) {
    server_.SetEndpoint(static_cast<uint16_t>(standby.port), standby.listenAddress ? Dotted(standby.listenAddress) : "");
    if (server_.StartListening(*key)) pair_.StandbyServerRunning(true);
  }
  Queue(HA_CMD_REPORT_LISTEN);
}

void HaLinkWorker::StopListen() {
  if (!server_.IsRunning()) return;
  server_.Stop();
  pair_.StandbyServerRunning(false);
  Queue(HA_CMD_REPORT_LISTEN);
}

}  // namespace velmora::pair
