#include "service/monitor/pair/standby_server.h"

#include <algorithm>
#include <chrono>

#include "service/monitor/pair/standby_link_codes.h"
#include "protocol/wire/link_liveness.h"
#include "service/monitor/pair/link_proof_handshake.h"

namespace velmora::pair {

namespace {

constexpr std::chrono::seconds kStartWait{5};

server::ServerLimits StandbyLimits() {
  return server::ServerLimits{kProofPoolSize, kLinkProofDeadline, kMaxProofPayload, kMaxStandbySessions,
                              kProofPoolSize, server::kSilentConnectionWait};
}

}  // namespace

StandbyServer::StandbyServer(PairRole& pair)
    : TcpServerBase(StandbyLimits(), "Standby link connections", "key proof"), pair_(pair) {
  WriteHeldLinesOf(proofs_);  // proofs are checked on the listener's own thread
}

StandbyServer::~StandbyServer() { Stop(); }

void StandbyServer::SetEndpoint(uint16_t port, std::string address) {
  port_ = port;
  address_ = std::move(address);
}

bool StandbyServer::StartListening(LinkKey key, std::function<void()> cameUp) {
  if (running_) return true;
  StopAndWait();
  key_ = std::move(key);
  cameUp_ = std::move(cameUp);
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    startDone_ = false;
  }
  if (!Start()) return false;
  std::unique_lock<std::mutex> lock(stateMutex_);
  stateChanged_.wait_for(lock, kStartWait, [this] { return startDone_; });
  return running_;
}

bool StandbyServer::Stop() {
  StopServing();
  return running_.exchange(false);
}

int StandbyServer::Run() {
  const std::string portText = std::to_string(port_);
  const bool listening = ListenUntilStopped(port_, address_, [&](bool up) {
    if (up) {
      WriteLog("TCP/IP High Availability Standby Server started successfuly! Port=" + portText);
    } else {
      WriteLog("ERROR: TCP/IP High Availability Standby Server can't start! Port=" + portText);
    }
    bool late = false;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      running_ = up;
      late = startDone_;
      startDone_ = true;
    }
    stateChanged_.notify_all();
    if (up && late && cameUp_) cameUp_();
  });
  if (listening) Serve();
  return 0;
}

std::unique_ptr<server::Handshake> StandbyServer::NewHandshake(const std::string& peer) {
  return std::make_unique<LinkProofHandshake>(key_, proofs_, peer, [this](const std::string& line) { WriteLog(line); });
}

std::shared_ptr<server::ServerSession> StandbyServer::NewSession(uint32_t id,
                                                                 std::unique_ptr<wire::FramedSocket> socket,
                                                                 const std::string& peer,
                                                                 wire::ProtocolMessage /*proof*/) {
  // A proven link is watched, so that a peer that goes silent ends its session within seconds.
  wire::WatchLinkLiveness(socket->Handle());
  return std::make_shared<StandbySession>(id, std::move(socket), peer, pair_, current_, StopFlag(), StopEvent());
}

void StandbyServer::SessionEnded(server::ServerSession& ended) {
  auto& session = static_cast<StandbySession&>(ended);
  const std::string& name = session.Name();
  if (name.empty()) return;
  if (session.Ending() != StandbySession::End::kClosed) {
    current_.Release(name, session.Id());
    return;
  }
  // A newer session for the same server (the active reconnected while this connection was
  // still open) has taken over: this close changes nothing.
  if (!current_.BeginClose(name, session.Id())) return;
  // The active went away: with a goodbye it left in order (and after a forced shutdown the
  // fail-over is done); without one it is lost and the standby takes over.
  pair_.SetServerConnection(name, 0, false, 0, 0);
  pair_.ReportServerState(name);
  if (session.GoodbyeSeen()) {
    if (session.ForcedOk()) pair_.OnForcedFailoverDone(name);
  } else {
    pair_.OnActiveLost(name);
  }
  current_.EndClose(name, session.Id());
}

void StandbyServer::WriteLog(const std::string& line) { pair_.Log(line); }

void StandbyServer::Send(uint32_t session, const wire::ProtocolMessage& message) {
  ForEachSession([&](server::ServerSession& s) {
    auto& standby = static_cast<StandbySession&>(s);
    // Only a session that has proven the key and been named by its hello hears from the standby.
    if (standby.Named() && (session == 0 || standby.Id() == session)) standby.Push(message);
  });
}

void StandbyServer::Close(uint32_t session) {
  ForEachSession([&](server::ServerSession& s) {
    if (s.Id() == session) static_cast<StandbySession&>(s).Close();
  });
}

}  // namespace velmora::pair
