#include "service/monitor/pair/ha_link_worker.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/crypto/hmac_sha256.h"
#include "platform/netif/ipv4_mask.h"
#include "platform/netif/netif.h"
#include "plugins/common/value_ranges.h"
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

using netif::AddressText;

}  // namespace

HaLinkWorker::HaLinkWorker(PairRole& pair, StandbyServer& server, RecordQueue<HaCommand>& queue,
                           LinkKeySource keySource)
    : pair_(pair), server_(server), queue_(queue), keySource_(std::move(keySource)) {}

HaLinkWorker::~HaLinkWorker() {
  claimWatch_.reset();
  link_.Close();
}

void HaLinkWorker::Queue(uint32_t command, ProtocolMessage message) {
  queue_.Push(HaCommand{command, 0, std::move(message)});
}

bool HaLinkWorker::ActiveRole() const { return ha::IsActiveSide(pair_.Mode()); }

// Queued commands come first, also once the pool is stopping: the disconnect queued at the
// service's stop always runs, and with it the release of the production address. In between the
// thread sleeps on the queue's wake descriptor and, while the active's link is open, on the link;
// while it is down, until the next try to make it again.
bool HaLinkWorker::WaitForJob(RecordQueue<HaCommand>& queue, HaCommand& out, const std::function<bool()>& stop) {
  const int wake = queue.WakeHandle();
  for (;;) {
    queue.ClearWake();
    if (!queue.Pop(out)) return true;
    if (stop()) return false;
    const auto relink = NextRelink();
    if (relink && RelinkSchedule::Clock::now() >= *relink) {
      Connect();
      continue;
    }
    const bool watchLink = !link_.IsClosed() && ActiveRole();
    pollfd fds[2] = {{wake, POLLIN, 0}, {watchLink ? link_.Handle() : -1, POLLIN, 0}};
    // Without a wake descriptor the queue is looked at every so often instead.
    int timeout = wake < 0 ? kQueueLookMs : -1;
    if (relink) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*relink - RelinkSchedule::Clock::now()).count();
      const int untilDue = static_cast<int>(std::max<int64_t>(0, left));
      timeout = timeout < 0 ? untilDue : std::min(timeout, untilDue);
    }
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
      pollfd pause{-1, 0, 0};
      ::poll(&pause, 1, kQueueLookMs);
    }
    if (fds[1].revents != 0) ReadLink();
  }
}

std::optional<RelinkSchedule::Clock::time_point> HaLinkWorker::NextRelink() const {
  if (!connectRequested_ || !attached_ || !link_.IsClosed() || !ActiveRole()) return std::nullopt;
  return relink_.Due();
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
  if (link_.IsClosed()) {
    LinkEnded(broken);
  } else {
    UpdateClaimWatch();  // the standby's greeting gives the production address to listen for
    if (claimWatch_) claimWatch_->Wake();  // a watch that listened already asks a new link's standby
  }
}

// However the link ended by itself, the connect request and the production address stay: a
// standby that stopped, crashed or went silent takes nothing down. The link is tried again by
// itself.
void HaLinkWorker::LinkEnded(bool brokenMessage) {
  const wire::FramedSocket::Ending ending = brokenMessage ? wire::FramedSocket::Ending::kBrokenFrame
                                                          : link_.LastEnding();
  switch (ending) {
    case wire::FramedSocket::Ending::kPeerClosed: pair_.Log("High availability link closed by the standby"); break;
    case wire::FramedSocket::Ending::kBrokenFrame:
      pair_.Log("High availability link closed: the standby sent a broken frame");
      break;
    case wire::FramedSocket::Ending::kFailed:
      pair_.Log(std::string("High availability link lost: ") + std::strerror(link_.LastError()));
      break;
    case wire::FramedSocket::Ending::kNone: break;
  }
  lastFailure_.clear();
  if (connectRequested_) relink_.Start(RelinkSchedule::Clock::now());
  if (attached_) pair_.OnLinkEnded();
  UpdateClaimWatch();
  if (claimWatch_) claimWatch_->Wake();  // the check the link's end began
  Queue(HA_CMD_REPORT_LINK);
}

void HaLinkWorker::UpdateClaimWatch() {
  const uint32_t index = attached_ ? pair_.ClaimWatchInterface() : 0;
  if (claimWatch_ && claimWatch_->Index() == index) return;
  claimWatch_.reset();
  if (index == 0) return;
  auto watch = pair_.Interfaces().WatchArp(index);
  if (!watch) {
    if (!claimWatchRefused_) {
      pair_.Log("The production interface cannot be listened to for another machine claiming the production address");
    }
    claimWatchRefused_ = true;
    return;
  }
  claimWatchRefused_ = false;
  claimWatch_ = std::make_unique<ClaimWatch>(
      index, std::move(watch), [this](const netif::HeardArp& arp) { pair_.OnArpHeard(arp); },
      [this] { return pair_.OnClaimTimer(); });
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
    case HA_CMD_DISCONNECT: Disconnect(command.cause); break;
    case HA_CMD_REPORT_LINK:
      ToConsoles(MSG_ACTIVE_LINK_STATE, wire::U32Data(link_.IsClosed() ? ha::HA_LINK_DOWN : ha::HA_LINK_UP));
      break;
    case HA_CMD_START_LISTEN: StartListen(); break;
    case HA_CMD_STOP_LISTEN: StopListen(); break;
    case HA_CMD_REPORT_LISTEN:
      ToConsoles(MSG_STANDBY_LISTEN_STATE,
                 wire::U32Data(server_.IsRunning() ? ha::HA_LISTENING : ha::HA_NOT_LISTENING));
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
    case HA_CMD_CLOSE_SESSION:
      if (server_.IsRunning()) server_.Close(command.session);
      break;
    case HA_CMD_FAILBACK: SendLink(ProtocolMessage(MSG_KIND_DATA, HA_FAILBACK_REQUEST)); break;
    case HA_CMD_REPORT_MODE: ToConsoles(MSG_HA_MODE, ha::WriteHaModeNotice(pair_.Mode())); break;
    default: break;
  }
  // What the node holds may have changed with the command (a mode reported follows every change
  // of the production role).
  UpdateClaimWatch();
}

void HaLinkWorker::Connect() {
  connectRequested_ = true;
  const ha::ActiveFields active = pair_.Active().Fields();
  if (link_.IsClosed() && active.standbyAddress != 0) {
    std::string why;
    if (Link(active, why)) {
      relink_.Stop();
      lastFailure_.clear();
      if (!SendHello()) Queue(HA_CMD_DISCONNECT);
    } else {
      // Tried again by itself; the log says the cause once, until it changes.
      if (why != lastFailure_) pair_.Log(why);
      lastFailure_ = why;
      link_.Close();
      relink_.Failed(RelinkSchedule::Clock::now());
    }
  }
  UpdateClaimWatch();
  Queue(HA_CMD_REPORT_LINK);
}

bool HaLinkWorker::Link(const ha::ActiveFields& active, std::string& why) {
  std::string keyWhy;
  const auto key = keySource_(keyWhy);
  if (!key) {
    why = "High availability link not started: " + keyWhy;
    return false;
  }
  // A port from a damaged file is never cut to 16 bits: that would be another standby's port.
  if (!plugins::kPortRange.Holds(active.standbyPort)) {
    why = "High availability link not started: the standby port " + std::to_string(active.standbyPort) +
          " is not one from 1 to 65535";
    return false;
  }
  if (!link_.Connect(static_cast<uint16_t>(active.standbyPort), AddressText(active.standbyAddress), kConnectTimeout)) {
    why = "High availability link not started: no connection to the standby at " + AddressText(active.standbyAddress) +
          ":" + std::to_string(active.standbyPort);
    return false;
  }
  if (!wire::WatchLinkLiveness(link_.Handle())) {
    why = "High availability link not started: the connection cannot watch the standby";
    return false;
  }
  if (!ProveKey(*key, keyWhy)) {
    why = "High availability link closed: " + keyWhy;
    return false;
  }
  return true;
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
void HaLinkWorker::Disconnect(LeaveCause cause) {
  const bool changed = connectRequested_ || !link_.IsClosed();
  connectRequested_ = false;
  relink_.Stop();
  lastFailure_.clear();
  if (attached_) pair_.OnLinkDisconnected(cause);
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
  } else if (!plugins::kPortRange.Holds(standby.port)) {
    pair_.Log("High availability standby server not started: the port " + std::to_string(standby.port) +
              " is not one from 1 to 65535");
  } else if (!server_.IsRunning()) {
    server_.SetEndpoint(static_cast<uint16_t>(standby.port),
                        standby.listenAddress ? AddressText(standby.listenAddress) : "");
    // A port held by another socket is tried until it comes free: then the server runs. Told on
    // the listener's thread, which may outlast this worker but not the pair or the queue.
    const auto cameUp = [&pair = pair_, &queue = queue_] {
      pair.StandbyServerRunning(true);
      queue.Push(HaCommand{HA_CMD_REPORT_LISTEN, 0, {}});
    };
    if (server_.StartListening(*key, cameUp)) pair_.StandbyServerRunning(true);
  }
  Queue(HA_CMD_REPORT_LISTEN);
}

void HaLinkWorker::StopListen() {
  if (!server_.Stop()) return;  // also ends a listener still trying to listen
  pair_.StandbyServerRunning(false);
  Queue(HA_CMD_REPORT_LISTEN);
}

}  // namespace velmora::pair
