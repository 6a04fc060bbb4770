/*
 * Runs the high-availability link on one worker thread. Handle takes commands from the HA queue:
 * on the active side it connects to the standby, proves the pair's key, sends a hello and forwards
 * messages. On the standby side it starts, stops and feeds the StandbyServer. While the link is
 * open on the active side, WaitForJob polls it between queue checks, so frames from the standby
 * are read and passed to the engine on this same thread. State changes queue report commands,
 * which Handle later turns into console messages.
 */
#include "service/monitor/ha/ha_link_worker.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "platform/crypto/hmac_sha256.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "protocol/wire/ha_link_codes.h"

namespace velmora::monitor {

using link::ProtocolMessage;
using link::kSwitchOff;
using link::kSwitchOn;
using link::MSG_KIND_DATA;
using link::MSG_ACTIVE_LINK_STATE;
using link::MSG_HA_MODE;
using link::MSG_STANDBY_LISTEN_STATE;
using namespace engine;

namespace {

// Limits for the outgoing TCP connect and for each frame sent. kLinkWaitMs is how long WaitForJob
// waits on the link before it looks at the queue again.
constexpr std::chrono::milliseconds kConnectTimeout{5000};
constexpr std::chrono::milliseconds kSendTimeout{2000};
constexpr int kLinkWaitMs = 100;

// Turns an IPv4 address kept in network byte order into dotted text, used for connecting,
// listening and log lines.
std::string Dotted(uint32_t networkOrder) {
  in_addr a{};
  a.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

HaLinkWorker::HaLinkWorker(MonitorEngine& engine, StandbyServer& server, RecordQueue<HaCommand>& queue,
                           LinkKeySource keySource)
    : engine_(engine), server_(server), queue_(queue), keySource_(std::move(keySource)) {}

HaLinkWorker::~HaLinkWorker() { link_.Close(); }

void HaLinkWorker::Queue(uint32_t command, ProtocolMessage message) {
  queue_.Push(HaCommand{command, 0, std::move(message)});
}

bool HaLinkWorker::ActiveRole() const { return IsActiveSide(engine_.Context().settings.GetHaMode()); }

// Returns false once stop() is true. While the link is open and this node is on the active side,
// it waits at most kLinkWaitMs on the link, reads what arrived, then checks the queue again, so an
// idle queue does not leave frames from the standby unread. Otherwise it blocks in WaitPop.
bool HaLinkWorker::WaitForJob(RecordQueue<HaCommand>& queue, HaCommand& out, const std::function<bool()>& stop) {
  for (;;) {
    if (stop()) return false;
    if (!queue.Pop(out)) return true;
    if (link_.IsClosed() || !ActiveRole()) return queue.WaitPop(out, stop);
    pollfd fd{link_.Handle(), POLLIN, 0};
    if (::poll(&fd, 1, kLinkWaitMs) > 0) ReadLink();
  }
}

// Drains the frames already received, and a frame that does not parse closes the link. Messages
// reach the engine only after HA_CMD_ATTACH. A closed link, whether closed by the peer or by a bad
// frame, queues HA_CMD_DISCONNECT so the engine and the consoles hear of it.
void HaLinkWorker::ReadLink() {
  std::vector<uint8_t> payload;
  while (link_.ReceiveFrame(payload)) {
    ProtocolMessage message;
    if (!message.Read(payload)) {
      link_.Close();
      break;
    }
    if (attached_) engine_.HandlePeerMessage(HA_EVT_MESSAGE, message);
  }
  if (link_.IsClosed()) Queue(HA_CMD_DISCONNECT);
}

void HaLinkWorker::ToConsoles(uint16_t code, std::vector<uint8_t> data) {
  ConsoleOutlet* outlet = engine_.Outlet();
  if (outlet && outlet->HasClients()) outlet->SendToAll(MSG_KIND_DATA, code, std::move(data));
}

void HaLinkWorker::Handle(HaCommand& command) {
  switch (command.command) {
    case HA_CMD_ATTACH: attached_ = true; break;
    // On the active side a heartbeat asks the engine to reconnect only if a connect was requested,
    // the link is down and the engine is attached. On the standby side it goes to every session,
    // since id 0 means all.
    case HA_CMD_HEARTBEAT: {
      const uint32_t mode = engine_.Context().settings.GetHaMode();
      if (IsActiveSide(mode)) {
        if (connectRequested_ && link_.IsClosed() && attached_) {
          engine_.HandlePeerMessage(HA_EVT_RECONNECT, ProtocolMessage());
        }
      } else if (IsStandbySide(mode)) {
        if (server_.IsRunning()) server_.Send(0, ProtocolMessage(MSG_KIND_DATA, HA_HEARTBEAT));
      }
      break;
    }
    case HA_CMD_CONNECT: Connect(); break;
    case HA_CMD_DISCONNECT: Disconnect(); break;
    case HA_CMD_REPORT_LINK:
      ToConsoles(MSG_ACTIVE_LINK_STATE, link::U32Data(link_.IsClosed() ? kSwitchOff : kSwitchOn));
      break;
    case HA_CMD_START_LISTEN: StartListen(); break;
    case HA_CMD_STOP_LISTEN: StopListen(); break;
    case HA_CMD_REPORT_LISTEN:
      ToConsoles(MSG_STANDBY_LISTEN_STATE, link::U32Data(server_.IsRunning() ? kSwitchOn : kSwitchOff));
      break;
    // Copies the message data into a new vector for the outlet. Nothing is sent when no console is
    // connected.
    case HA_CMD_TO_CONSOLES: {
      ConsoleOutlet* outlet = engine_.Outlet();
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
    case HA_CMD_REPORT_MODE: ToConsoles(MSG_HA_MODE, link::U32Data(engine_.Context().settings.GetHaMode())); break;
    default: break;
  }
}

// The steps run in order, and each failure stops the rest: key, TCP connect, key proof, hello.
// Failures before the hello log and close the link, while a failed hello queues HA_CMD_DISCONNECT
// so the engine is told. connectRequested_ stays true after any failure, which lets the
// active-side heartbeat retry. A standby address of 0 skips the attempt, but the link state is
// still reported.
void HaLinkWorker::Connect() {
  connectRequested_ = true;
  const ActiveFields active = engine_.Active().Fields();
  if (link_.IsClosed() && active.standbyAddress != 0) {
    std::string why;
    const auto key = keySource_(why);
    if (!key) {
      engine_.Context().log.Write("High availability link not started: " + why);
    } else if (!link_.Connect(static_cast<uint16_t>(active.standbyPort), Dotted(active.standbyAddress),
                              kConnectTimeout)) {
      engine_.Context().log.Write("High availability link not started: no connection to the standby at " +
                                  Dotted(active.standbyAddress) + ":" + std::to_string(active.standbyPort));
      link_.Close();
    } else if (!ProveKey(*key, why)) {
      engine_.Context().log.Write("High availability link closed: " + why);
      link_.Close();
    } else if (!SendHello()) {
      Queue(HA_CMD_DISCONNECT);
    }
  }
  Queue(HA_CMD_REPORT_LINK);
}

// A three-message handshake. This side sends a random challenge. The standby answers with its own
// challenge followed by a proof over both, with this side's challenge first. This side replies
// with a proof over the two in the other order, tagged with the active role. The answer must be
// longer than kChallengeSize so that proof bytes follow the challenge. On failure `why` holds the
// log text.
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

// With useComputerName the hello carries the whole 128-byte host buffer, zero padding included.
// gethostname gets one byte less than the buffer, so the last byte stays zero. Otherwise the hello
// carries the computer id text.
bool HaLinkWorker::SendHello() {
  const ActiveFields active = engine_.Active().Fields();
  std::vector<uint8_t> hello;
  if (active.useComputerName) {
    char host[128] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    hello.assign(host, host + sizeof host);
  } else {
    std::string id;
    if (!engine_.Active().GetComputerId(id)) return false;
    hello.assign(id.begin(), id.end());
  }
  SendLink(ProtocolMessage(MSG_KIND_DATA, HA_HELLO, std::move(hello)));
  return true;
}

// The link state and the server state are reported to the consoles when they change (the
// console's own commands ask for a report besides).
void HaLinkWorker::Disconnect() {
  // Taken before connectRequested_ is cleared: a report is due if a connect had been requested or
  // the link was still open.
  const bool changed = connectRequested_ || !link_.IsClosed();
  connectRequested_ = false;
  if (attached_) engine_.HandlePeerMessage(HA_EVT_DISCONNECTED, ProtocolMessage());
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

// Never waits on a full socket. A zero-timeout poll checks whether the socket can take data now,
// and if it cannot, the message is dropped without notice.
void HaLinkWorker::SendLink(const ProtocolMessage& message) {
  if (link_.IsClosed()) return;
  pollfd fd{link_.Handle(), POLLOUT, 0};
  if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLOUT)) return;  // cannot take it now: dropped
  link_.SendFrame(message.Serialise(), kSendTimeout);
}

// Starting and stopping the standby server happen only here; the service's pending fail-over
// timer acts only while the server runs.
void HaLinkWorker::StartListen() {
  // The key is read at every start, so the server cannot start without it. A listen address of 0
  // becomes empty text, which means every address. The engine is told only when listening actually
  // started.
  const StandbyFields standby = engine_.Standby().Fields();
  std::string why;
  const auto key = keySource_(why);
  if (!key) {
    engine_.Context().log.Write("High availability standby server not started: " + why);
  } else if (!server_.IsRunning()) {
    server_.SetEndpoint(static_cast<uint16_t>(standby.port), standby.listenAddress ? Dotted(standby.listenAddress) : "");
    if (server_.StartListening(*key)) engine_.StandbyServerRunning(true);
  }
  Queue(HA_CMD_REPORT_LISTEN);
}

// Does nothing, not even a report, when the server is not running.
void HaLinkWorker::StopListen() {
  if (!server_.IsRunning()) return;
  server_.Stop();
  engine_.StandbyServerRunning(false);
  Queue(HA_CMD_REPORT_LISTEN);
}

}  // namespace velmora::monitor
