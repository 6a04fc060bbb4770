#include "service/server/tcp_server_base.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>

#include "protocol/wire/kept_memory.h"
#include "service/server/poll_timeout.h"
#include "service/server/waiting_pool.h"

namespace velmora::server {

namespace {

using Clock = std::chrono::steady_clock;

// Room in the kernel for connections not yet accepted. Well above the waiting pool, so that a
// crowd reconnecting as fast as it can does not fill it and make a real client's connect wait
// for the kernel's retry.
constexpr int kListenBacklog = 128;
// Connections accepted in one turn of the listener before it serves the waiting ones again.
constexpr int kAcceptBurst = 8;
// How long the listener waits when an accept failed for want of descriptors or memory.
constexpr int kAcceptRetryMs = 100;
// The events that tell a waiting connection's peer has gone.
constexpr short kPeerGone = POLLRDHUP | POLLHUP | POLLERR;
// An address's dropped connections count against its newer ones in a full pool until it has had
// no drop for this long.
constexpr auto kDropMemory = std::chrono::minutes(1);

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

void CloseAtOnce(int handle) {
  ::shutdown(handle, SHUT_RDWR);
  ::close(handle);
}

}  // namespace

struct TcpServerBase::Waiting {
  uint64_t order = 0;
  std::string address;
  Clock::time_point deadline;
  std::unique_ptr<wire::FramedSocket> socket;
  std::unique_ptr<Handshake> handshake;
  std::optional<wire::ProtocolMessage> parked;  // offered again at retryAt
  Clock::time_point retryAt{};
  bool done = false;  // opened or closed; removed at the end of the listener's turn
};

TcpServerBase::TcpServerBase(ServerLimits limits, std::string connections, std::string handshake)
    : limits_(limits), connections_(std::move(connections)), handshake_(std::move(handshake)) {}

TcpServerBase::~TcpServerBase() { StopServing(); }

bool TcpServerBase::Start() {
  if (thread_.joinable() || !stopEvent_.IsValid() || !wakeEvent_.IsValid()) return false;
  stopEvent_.Drain();
  stop_ = false;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool TcpServerBase::RequestStop() {
  if (!thread_.joinable()) return false;
  stop_ = true;
  stopEvent_.Signal();
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);  // a kept thread looks at stop_ under it
  }
  sessionHanded_.notify_all();
  return true;
}

void TcpServerBase::StopAndWait() {
  if (!RequestStop()) return;
  thread_.join();
}

void TcpServerBase::StopServing() {
  const bool running = RequestStop();
  {
    std::unique_lock<std::mutex> lock(threadsMutex_);
    sessionEnded_.wait(lock, [this] { return sessionCount_.load() == 0; });
  }
  StopAndWait();
  JoinEveryThread();
  // No session or listener is left to count anything: whatever is held back is written now.
  if (running) WriteHeldLines(Clock::now(), true);
}

void TcpServerBase::WakeListener() { wakeEvent_.Signal(); }

bool TcpServerBase::Listen(uint16_t port, const std::string& address) {
  if (port == 0 || !listener_.Listen(port, address, kListenBacklog)) return false;
  if (limits_.silentWait.count() > 0) {
    // Best effort: without it, silent connections are accepted at once, as they were.
    const int seconds = static_cast<int>(limits_.silentWait.count());
    ::setsockopt(listener_.Handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
  }
  return true;
}

bool TcpServerBase::ListenUntilStopped(uint16_t port, const std::string& address,
                                       const std::function<void(bool listening)>& changed) {
  if (port == 0) {  // no socket can have it: not worth a try
    changed(false);
    return false;
  }
  auto pause = kFirstListenRetry;
  for (bool failed = false; !IsStopping(); pause = std::min(pause * 2, kLongestListenRetry)) {
    if (Listen(port, address)) {
      changed(true);
      return true;
    }
    if (!failed) changed(false);
    failed = true;
    pollfd stop{StopEvent(), POLLIN, 0};
    ::poll(&stop, 1, static_cast<int>(pause.count()));
  }
  return false;
}

void TcpServerBase::Serve() {
  std::vector<pollfd> fds;
  while (!IsStopping()) {
    JoinFinishedThreads();
    auto heldDue = NextHeldLine();
    if (heldDue && *heldDue <= Clock::now()) {
      WriteHeldLines(Clock::now(), false);
      heldDue = NextHeldLine();
    }
    const auto now = Clock::now();
    for (size_t i = 0; i < waiting_.size(); ++i) {
      Waiting& w = *waiting_[i];
      if (w.done) continue;
      if (!w.parked && now >= w.deadline) {
        Drop(w, "no " + handshake_ + " within " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits_.deadline).count()) + " s");
      } else if (w.parked && now >= w.retryAt && PoolTakesOneMore()) {
        // Back in the pool: its check counts there, and an idle connection makes room for it.
        const wire::ProtocolMessage message = std::move(*w.parked);
        w.parked.reset();
        Offer(w, message);
        if (!w.done && !w.parked) ReadWaiting(w);  // what arrived behind it
        MakeRoom(w);
      }
    }
    Sweep();

    // Without room, neither a newcomer nor a delayed handshake whose time has come is taken: they
    // wait for a check to end (which wakes the listener), not on a timer.
    const bool room = PoolTakesOneMore();
    fds.clear();
    fds.push_back({StopEvent(), POLLIN, 0});
    fds.push_back({wakeEvent_.Handle(), POLLIN, 0});
    fds.push_back({listener_.Handle(), static_cast<short>(room ? POLLIN : 0), 0});
    std::optional<Clock::time_point> next = heldDue;
    for (const auto& w : waiting_) {
      short events = POLLRDHUP;
      if (!w->parked) events |= POLLIN;
      if (w->socket->PendingOutput() > 0) events |= POLLOUT;
      fds.push_back({w->socket->Handle(), events, 0});
      if (w->parked && !room && w->retryAt <= Clock::now()) continue;
      const Clock::time_point due = w->parked ? w->retryAt : w->deadline;
      if (!next || due < *next) next = due;
    }
    if (::poll(fds.data(), fds.size(), next ? PollTimeoutUntil(*next) : -1) < 0 && errno != EINTR) break;
    if (IsStopping()) break;
    if (fds[1].revents & POLLIN) wakeEvent_.Drain();
    // The waiting connections polled above; newcomers accepted below are served as they come.
    const size_t polled = fds.size() - 3;
    for (size_t i = 0; i < polled; ++i) {
      if (fds[3 + i].revents != 0) ServeWaiting(*waiting_[i], fds[3 + i].revents);
    }
    if (fds[2].revents & POLLIN) AcceptSome();
    Sweep();
  }
  for (auto& w : waiting_) {
    if (w->socket) w->socket->Close();
  }
  waiting_.clear();
  listener_.Close();
}

void TcpServerBase::AcceptSome() {
  for (int i = 0; i < kAcceptBurst && PoolTakesOneMore(); ++i) {
    sockaddr_in peer{};
    const int handle = listener_.Accept(&peer);
    if (handle < 0) {
      // Out of descriptors or memory: the connection stays pending; wait a little (or for the
      // stop) instead of spinning on it.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pollfd stop{StopEvent(), POLLIN, 0};
        ::poll(&stop, 1, kAcceptRetryMs);
      }
      return;
    }
    if (!Admits(peer)) {
      CloseAtOnce(handle);
      continue;
    }
    const std::string address = AddressText(peer);
    if (AtSessionCap()) {
      Report(address, SessionCapCause());
      CloseAtOnce(handle);
      continue;
    }
    auto w = std::make_unique<Waiting>();
    w->order = ++accepted_;
    w->address = address;
    w->deadline = Clock::now() + limits_.deadline;
    w->socket = std::make_unique<wire::FramedSocket>();
    w->socket->Attach(handle);
    w->socket->SetMaxPayload(limits_.maxHandshakeFrame);
    w->handshake = NewHandshake(address);
    Waiting& newcomer = *w;
    waiting_.push_back(std::move(w));
    // What it sent right after connecting is taken at once: a client that logs in straight away
    // never waits in the pool.
    ReadWaiting(newcomer);
    if (!newcomer.done) MakeRoom(newcomer);
  }
}

void TcpServerBase::ServeWaiting(Waiting& w, short revents) {
  if (w.done) return;
  if ((revents & POLLOUT) && !w.socket->Flush()) {
    Forget(w);
    return;
  }
  if (w.parked) {
    // Nothing more is read while a message waits for its turn; only the peer's going is noticed.
    if (revents & kPeerGone) Forget(w);
    return;
  }
  if (revents & (POLLIN | kPeerGone)) ReadWaiting(w);
}

void TcpServerBase::ReadWaiting(Waiting& w) {
  std::vector<uint8_t> payload;
  while (!w.done && !w.parked && w.socket->ReceiveFrame(payload)) {
    wire::ProtocolMessage message;
    if (!message.Read(payload)) {
      Drop(w, "a frame that cannot be part of the " + handshake_);
      return;
    }
    Offer(w, message);
  }
  if (w.done || !w.socket->IsClosed()) return;
  if (w.socket->LastEnding() == wire::FramedSocket::Ending::kBrokenFrame) {
    Drop(w, "a frame that cannot be part of the " + handshake_);
  } else {
    Forget(w);  // the peer went away
  }
}

void TcpServerBase::Offer(Waiting& w, const wire::ProtocolMessage& message) {
  std::vector<wire::ProtocolMessage> replies;
  Handshake::Step step = w.handshake->Offer(message, replies);
  for (const auto& reply : replies) w.socket->QueueFrame(reply.Serialise());
  if (!replies.empty() && !w.socket->Flush()) {
    Forget(w);
    return;
  }
  switch (step.next) {
    case Handshake::Next::kWait: break;
    case Handshake::Next::kLater:
      w.parked = message;
      w.retryAt = step.retryAt;
      MakeDelayedRoom();
      break;
    case Handshake::Next::kOpen: OpenSession(w, message); break;
    case Handshake::Next::kRefuse:
      if (step.cause.empty()) {
        Forget(w);
      } else {
        Drop(w, step.cause);
      }
      break;
  }
}

void TcpServerBase::OpenSession(Waiting& w, wire::ProtocolMessage opening) {
  w.done = true;
  if (AtSessionCap()) {
    Report(w.address, SessionCapCause());
    w.socket->Close();
    return;
  }
  StartSession(std::move(w.socket), w.address, std::move(opening));
}

bool TcpServerBase::AtSessionCap() const { return SessionCount() >= static_cast<int>(limits_.maxSessions); }

std::string TcpServerBase::SessionCapCause() const {
  return std::to_string(limits_.maxSessions) + " sessions are open already";
}

void TcpServerBase::Forget(Waiting& w) {
  w.done = true;
  w.socket->Close();
}

void TcpServerBase::Drop(Waiting& w, const std::string& cause) {
  const auto now = Clock::now();
  auto found = recentDrops_.find(w.address);
  if (found == recentDrops_.end()) {
    ForgetQuietestAddresses(recentDrops_);
    found = recentDrops_.emplace(w.address, RecentDrops{}).first;
  }
  RecentDrops& drops = found->second;
  drops.count = RecentDropsOf(w.address, now) + 1;
  drops.last = now;
  Report(w.address, cause);
  Forget(w);
}

uint32_t TcpServerBase::RecentDropsOf(const std::string& address, Clock::time_point now) const {
  const auto found = recentDrops_.find(address);
  if (found == recentDrops_.end() || now - found->second.last >= kDropMemory) return 0;
  return found->second.count;
}

void TcpServerBase::Report(const std::string& address, const std::string& cause) {
  WriteDropLines(drops_.Count(address, Clock::now(), cause));
}

void TcpServerBase::WriteDropLines(const std::vector<AddressLog::Report>& reports) {
  for (const auto& due : reports) {
    WriteLog(connections_ + " from " + due.source + " closed before the " + handshake_ + ": " +
             std::to_string(due.events) + " since the last report (the last: " + due.detail + ")");
  }
}

std::optional<Clock::time_point> TcpServerBase::NextHeldLine() {
  std::optional<Clock::time_point> first = drops_.NextDue();
  for (HeldLines* lines : heldLines_) {
    const auto due = lines->NextDue();
    if (due && (!first || *due < *first)) first = due;
  }
  return first;
}

void TcpServerBase::WriteHeldLines(Clock::time_point now, bool all) {
  WriteDropLines(drops_.TakeDue(now, all));
  for (HeldLines* lines : heldLines_) {
    for (const std::string& line : lines->TakeDue(now, all)) WriteLog(line);
  }
}

void TcpServerBase::Sweep() {
  std::erase_if(waiting_, [](const auto& w) { return w->done; });
}

size_t TcpServerBase::Occupancy() {
  size_t checking = 0;
  ForEachSession([&checking](const ServerSession& s) { checking += s.InHandshake() ? 1 : 0; });
  return checking + static_cast<size_t>(std::count_if(waiting_.begin(), waiting_.end(),
                                                      [](const auto& w) { return !w->done && !w->parked; }));
}

bool TcpServerBase::PoolTakesOneMore() {
  // A full pool of logins being checked takes nobody new until one is done: the newcomers wait
  // in the kernel's queue instead of being turned away, and delayed handshakes outside the pool.
  if (Occupancy() < limits_.poolSize) return true;
  return std::any_of(waiting_.begin(), waiting_.end(), [](const auto& w) { return !w->done && !w->parked; });
}

void TcpServerBase::ReadArrived() {
  std::vector<pollfd> fds;
  std::vector<Waiting*> polled;
  for (const auto& w : waiting_) {
    if (w->done || w->parked) continue;
    fds.push_back({w->socket->Handle(), POLLIN | POLLRDHUP, 0});
    polled.push_back(w.get());
  }
  if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents != 0 && !polled[i]->done && !polled[i]->parked) ReadWaiting(*polled[i]);
  }
}

void TcpServerBase::MakeRoom(const Waiting& newcomer) {
  // What arrived while the listener was busy is read first: a login that came opens its session
  // (or waits out its back-off) instead of being dropped as silent, and a peer that went frees
  // its place.
  if (Occupancy() > limits_.poolSize) ReadArrived();
  while (Occupancy() > limits_.poolSize) {
    std::vector<PoolMember> members;
    std::vector<Waiting*> candidates;
    const auto now = Clock::now();
    for (const auto& w : waiting_) {
      if (w->done || w->parked) continue;
      members.push_back(PoolMember{w->address, w->order, true, w->handshake->Begun(), w.get() == &newcomer,
                                   RecentDropsOf(w->address, now)});
      candidates.push_back(w.get());
    }
    std::vector<std::string> checking;
    ForEachSession([&checking](const ServerSession& s) {
      if (s.InHandshake()) checking.push_back(s.Peer());
    });
    for (const auto& address : checking) members.push_back(PoolMember{address, 0, false, true, false});
    const auto victim = PickPoolVictim(members);
    if (!victim) return;
    Drop(*candidates[*victim], "the waiting pool was full");
  }
}

void TcpServerBase::MakeDelayedRoom() {
  std::unordered_map<std::string_view, size_t> held;
  size_t count = 0;
  for (const auto& w : waiting_) {
    if (w->done || !w->parked) continue;
    ++held[w->address];
    ++count;
  }
  if (count <= limits_.delayedSize) return;
  // The one that has waited least, of the address holding most: those that wait reach their
  // time, so a crowd of more addresses than places cannot keep every one of them waiting anew.
  Waiting* victim = nullptr;
  for (const auto& w : waiting_) {
    if (w->done || !w->parked) continue;
    if (!victim || held[w->address] > held[victim->address] ||
        (held[w->address] == held[victim->address] && w->order > victim->order)) {
      victim = w.get();
    }
  }
  Drop(*victim, "more than " + std::to_string(limits_.delayedSize) + " " + handshake_ +
                    "s waited out their back-off");
}

void TcpServerBase::StartSession(std::unique_ptr<wire::FramedSocket> socket, const std::string& peer,
                                 wire::ProtocolMessage opening) {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  do {
    ++lastId_;
  } while (lastId_ == 0 || IdIsLive(lastId_));
  const uint32_t id = lastId_;
  std::shared_ptr<ServerSession> session = NewSession(id, std::move(socket), peer, std::move(opening));
  if (!session) return;
  {
    std::lock_guard<std::mutex> sessions(sessionsMutex_);
    sessions_.push_back(session);
  }
  ++sessionCount_;
  if (keptIdle_ > 0) {
    --keptIdle_;
    handed_.push_back(std::move(session));
    sessionHanded_.notify_one();
    return;
  }
  try {
    const uint64_t thread = ++lastThread_;
    // The thread owns the session only while it runs it: a kept thread must not hold its first
    // session (and so its connection) open while it waits for the next.
    threads_.emplace(thread, std::thread([this, thread, first = session]() mutable {
                       SessionThread(thread, std::move(first));
                     }));
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> sessions(sessionsMutex_);
    sessions_.pop_back();
    --sessionCount_;  // the session's socket closes with it
  }
}

bool TcpServerBase::IdIsLive(uint32_t id) {
  std::lock_guard<std::mutex> lock(sessionsMutex_);
  return std::any_of(sessions_.begin(), sessions_.end(), [id](const auto& s) { return s->Id() == id; });
}

void TcpServerBase::SessionThread(uint64_t thread, std::shared_ptr<ServerSession> session) {
  while (session) {
    const bool kept = ServeSession(std::move(session));
    session = kept ? NextSession() : nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    finished_.push_back(thread);
  }
  WakeListener();  // joins this thread
}

bool TcpServerBase::ServeSession(std::shared_ptr<ServerSession> session) {
  session->Run();
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    sessions_.erase(std::find(sessions_.begin(), sessions_.end(), session));
  }
  SessionEnded(*session);
  // A session that ended in its handshake held a place in the waiting pool, which the listener
  // may be holding newcomers back for.
  const bool heldAPlace = session->InHandshake();
  const bool large = session->HeldLargeBuffers();
  session.reset();  // closes the connection and frees its buffers
  if (large) wire::ReturnFreedMemory();
  // The thread is counted as kept in the same step as its session is counted off: a session that
  // comes once the count is down finds it waiting.
  bool kept = false;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    --sessionCount_;
    kept = !stop_ && keptIdle_ < kKeptSessionThreads;
    if (kept) ++keptIdle_;
    sessionEnded_.notify_all();
  }
  if (heldAPlace) WakeListener();
  return kept;
}

std::shared_ptr<ServerSession> TcpServerBase::NextSession() {
  std::unique_lock<std::mutex> lock(threadsMutex_);
  sessionHanded_.wait(lock, [this] { return !handed_.empty() || stop_.load(); });
  if (handed_.empty()) {
    --keptIdle_;  // stopping; a handed session would have been counted off by its giver
    return nullptr;
  }
  std::shared_ptr<ServerSession> session = std::move(handed_.front());
  handed_.pop_front();
  return session;
}

void TcpServerBase::JoinFinishedThreads() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    for (uint64_t thread : finished_) {
      const auto found = threads_.find(thread);
      if (found == threads_.end()) continue;
      done.push_back(std::move(found->second));
      threads_.erase(found);
    }
    finished_.clear();
  }
  for (auto& t : done) t.join();
}

// Once stopping with no session left: every thread has ended or is ending (a kept one was woken
// by the stop).
void TcpServerBase::JoinEveryThread() {
  std::map<uint64_t, std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    threads.swap(threads_);
    finished_.clear();
  }
  for (auto& [number, t] : threads) t.join();
}

}  // namespace velmora::server
