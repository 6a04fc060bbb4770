#pragma once
// The TCP server base of the console server and the standby server: the listener thread, the
// pool of connections that have not yet logged in or proven the key, and the threads of the open
// sessions.
//
// The listener thread serves the waiting pool itself, without a thread per connection: it
// accepts, reads what each waiting connection sends (no frame larger than the handshake needs),
// hands every message to the connection's Handshake, and opens a session, on a thread of its
// own, when the handshake says so. A session's thread that has served its session waits for the
// next one instead of ending (kKeptSessionThreads of them at most), so a console that comes and
// goes costs neither a thread's start nor its end. A waiting connection leaves the pool at its
// deadline, when its peer closes or sends what cannot be part of the handshake, or when the pool
// is full and a newcomer needs its place (see waiting_pool.h); what has arrived on the waiting
// connections is read before one is chosen, so a login that has arrived is never dropped as
// silent. A connection that sends nothing reaches the listener only after the kernel has kept it
// for silentWait, while one whose login comes is accepted with it, so that a crowd that sends
// nothing cannot turn the pool over faster than a login follows its connect. A connection whose
// handshake must wait out its address's back-off (see guess_guard.h) waits outside the pool, so
// that guessers never take the places of newcomers that have not tried yet; those waiting so are
// bounded by a cap of their own, the one that has waited least of the address holding most going
// first. Such drops are counted in the log, a few addresses by name and the rest together, each
// line at most once a minute (see address_log.h). A line held back for its minute is written by
// the listener when the minute is over, as are those of the server's guards (WriteHeldLinesOf),
// and whatever is still held when the server stops.
// A stop request wakes the listener and every session at once.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/service/wake_event.h"
#include "protocol/wire/framed_socket.h"
#include "protocol/wire/protocol_message.h"
#include "service/server/address_log.h"
#include "service/server/handshake.h"
#include "service/server/held_lines.h"
#include "service/server/server_session.h"

namespace velmora::server {

// Threads of ended sessions kept for the next session.
inline constexpr int kKeptSessionThreads = 1;
// A listen that failed (the port held by another socket, the address not yet on the machine) is
// tried again after this pause, doubled after each failure up to the longest.
inline constexpr std::chrono::milliseconds kFirstListenRetry{250};
inline constexpr std::chrono::milliseconds kLongestListenRetry{2000};

// How long the kernel keeps a connection that has sent nothing from the listener: the client
// speaks first, so a connection is accepted as soon as its first message arrives, and one that
// stays silent only after this wait. A real client's login or challenge follows its connect
// within moments, while connections that send nothing and come back as soon as they are dropped
// would otherwise turn a full pool over within a millisecond, before that message could arrive.
inline constexpr std::chrono::seconds kSilentConnectionWait{1};

struct ServerLimits {
  size_t poolSize = 0;                   // connections waiting at most
  std::chrono::milliseconds deadline{};  // from the accept to the opened session
  size_t maxHandshakeFrame = 0;          // the largest frame payload read before the session opens
  size_t maxSessions = 0;                // open sessions at most; further connections are refused
  size_t delayedSize = 0;                // handshakes waiting out their address's back-off, at most
  // How long a connection that has sent nothing waits in the kernel before it is accepted (none:
  // accepted at once).
  std::chrono::seconds silentWait{};
};

class TcpServerBase {
 public:
  // `connections` names the server's connections in its log lines ("Console connections");
  // `handshake` names what they must do first ("login").
  TcpServerBase(ServerLimits limits, std::string connections, std::string handshake);
  virtual ~TcpServerBase();
  TcpServerBase(const TcpServerBase&) = delete;
  TcpServerBase& operator=(const TcpServerBase&) = delete;

  // Clears the stop flag and starts the listener thread; false when it runs already or the
  // thread cannot be made.
  bool Start();
  // Sets the stop flag and wakes every waiter; false when no listener thread was started.
  bool RequestStop();
  bool IsStopping() const { return stop_.load(); }
  // RequestStop, then waits for the listener thread to end.
  void StopAndWait();
  // RequestStop, waits for every session to end, then for the listener.
  void StopServing();

  // Readable from the moment a stop was requested until the next Start.
  int StopEvent() const { return stopEvent_.Handle(); }
  const std::atomic<bool>& StopFlag() const { return stop_; }
  // Sessions not yet ended (a kept thread waiting for the next one is not counted).
  int SessionCount() const { return sessionCount_.load(); }

 protected:
  // The listener; runs on the listener thread: Listen, then Serve.
  virtual int Run() = 0;
  bool Listen(uint16_t port, const std::string& address);
  // Listen, tried again after a growing pause while it fails, until it listens (true) or a stop is
  // requested (false; at once for port 0). `changed` hears of each change once: false at the
  // first failure, true when it listens.
  bool ListenUntilStopped(uint16_t port, const std::string& address,
                          const std::function<void(bool listening)>& changed);
  // Serves the listener and the waiting pool until the stop flag is set, then closes both.
  void Serve();

  // Whether a client may connect at all; refused ones are closed at once, silently.
  virtual bool Admits(const sockaddr_in& peer) {
    (void)peer;
    return true;
  }
  virtual std::unique_ptr<Handshake> NewHandshake(const std::string& peer) = 0;
  // The session for a connection whose handshake is done; `opening` is the message that
  // finished it. Null refuses the connection.
  virtual std::shared_ptr<ServerSession> NewSession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket,
                                                    const std::string& peer, wire::ProtocolMessage opening) = 0;
  // Called on the session's thread after its Run, once it is off the session list.
  virtual void SessionEnded(ServerSession& session) { (void)session; }
  virtual void WriteLog(const std::string& line) = 0;

  // Lets the listener look at a full pool again (a session left its handshake), or at the lines
  // held back (a session's refusal held one).
  void WakeListener();
  // The listener also writes the lines `lines` holds back, each when it falls due, and every one
  // left when the server stops (StopServing). Called before Start; `lines` outlives the server's
  // runs. A line held on another thread is seen when the listener next wakes.
  void WriteHeldLinesOf(HeldLines& lines) { heldLines_.push_back(&lines); }
  // Calls `visit` for every listed session, under the session-list lock.
  template <typename Visit>
  void ForEachSession(Visit&& visit) {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    for (const auto& session : sessions_) visit(*session);
  }

 private:
  struct Waiting;

  void AcceptSome();
  void ReadWaiting(Waiting& w);
  void ServeWaiting(Waiting& w, short revents);
  void Offer(Waiting& w, const wire::ProtocolMessage& message);
  void OpenSession(Waiting& w, wire::ProtocolMessage opening);
  void Drop(Waiting& w, const std::string& cause);
  void Forget(Waiting& w);
  void MakeRoom(const Waiting& newcomer);
  // Reads what has arrived on every connection waiting in the pool.
  void ReadArrived();
  // Drops a waiting handshake past the cap of those that wait out their back-off.
  void MakeDelayedRoom();

  void Report(const std::string& address, const std::string& cause);
  void WriteDropLines(const std::vector<AddressLog::Report>& reports);
  // When the first line held back falls due: the drops' or a guard's.
  std::optional<std::chrono::steady_clock::time_point> NextHeldLine();
  // Writes the held lines due at `now`; every one with `all`.
  void WriteHeldLines(std::chrono::steady_clock::time_point now, bool all);
  void Sweep();
  bool AtSessionCap() const;
  std::string SessionCapCause() const;
  size_t Occupancy();
  // Whether the pool can take one more connection (a newcomer, or a delayed handshake whose time
  // has come): a place is free, or an idle waiter can be dropped for it.
  bool PoolTakesOneMore();

  void StartSession(std::unique_ptr<wire::FramedSocket> socket, const std::string& peer, wire::ProtocolMessage opening);
  bool IdIsLive(uint32_t id);
  void SessionThread(uint64_t thread, std::shared_ptr<ServerSession> session);
  // Runs the session; true when the thread is kept for the next one (counted in keptIdle_).
  bool ServeSession(std::shared_ptr<ServerSession> session);
  // A kept thread's wait for the next session; null when the server stops.
  std::shared_ptr<ServerSession> NextSession();
  void JoinFinishedThreads();
  void JoinEveryThread();

  const ServerLimits limits_;
  const std::string connections_;
  const std::string handshake_;

  std::thread thread_;
  std::atomic<bool> stop_{false};
  service::WakeEvent stopEvent_;
  service::WakeEvent wakeEvent_;  // the listener's

  // Used by the listener thread only.
  wire::FramedSocket listener_;
  std::vector<std::unique_ptr<Waiting>> waiting_;
  uint64_t accepted_ = 0;
  AddressLog drops_;
  std::vector<HeldLines*> heldLines_;  // set before Start
  // The connections dropped lately per address, which a full pool drops first (waiting_pool.h).
  struct RecentDrops {
    uint32_t count = 0;
    std::chrono::steady_clock::time_point last;
  };
  std::unordered_map<std::string, RecentDrops> recentDrops_;
  uint32_t RecentDropsOf(const std::string& address, std::chrono::steady_clock::time_point now) const;

  std::mutex sessionsMutex_;
  std::vector<std::shared_ptr<ServerSession>> sessions_;  // in order of arrival

  std::mutex threadsMutex_;
  std::condition_variable sessionEnded_;
  std::atomic<int> sessionCount_{0};
  uint32_t lastId_ = 0;
  uint64_t lastThread_ = 0;
  std::map<uint64_t, std::thread> threads_;
  std::vector<uint64_t> finished_;
  // Sessions handed to kept threads, and the threads that wait for one (not counting those the
  // handed sessions are meant for).
  std::condition_variable sessionHanded_;
  std::deque<std::shared_ptr<ServerSession>> handed_;
  int keptIdle_ = 0;
};

}  // namespace velmora::server
