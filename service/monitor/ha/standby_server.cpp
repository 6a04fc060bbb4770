/*
 * Accepts active nodes on the standby's listening socket and gives each one a StandbySession on
 * its own thread. StartListening starts the listener thread (Run) and waits until Run sets
 * running_ and startDone_. Run then polls the listener and the stop event, and refuses connections
 * beyond kMaxStandbySessions. sessionsMutex_ guards sessions_, threads_, finished_ and lastId_. A
 * session thread removes itself from sessions_, tells the engine how it ended and queues its id in
 * finished_; the listener or Stop joins the thread later.
 */
#include "service/monitor/ha/standby_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "protocol/wire/framed_socket.h"
#include "protocol/wire/link_liveness.h"

namespace velmora::monitor {

namespace {

constexpr int kListenBacklog = 8;
constexpr std::chrono::seconds kStartWait{5};

void Refuse(int handle) {
  ::shutdown(handle, SHUT_RDWR);
  ::close(handle);
}

}  // namespace

StandbyServer::StandbyServer(engine::MonitorEngine& engine) : engine_(engine) {}

StandbyServer::~StandbyServer() { Stop(); }

void StandbyServer::SetEndpoint(uint16_t port, std::string address) {
  port_ = port;
  address_ = std::move(address);
}

// startDone_ is cleared under the lock before Start, so the wait cannot be satisfied by the
// previous run's flag. If kStartWait passes with running_ still false, the start counts as failed.
bool StandbyServer::StartListening(LinkKey key) {
  if (running_) return true;
  key_ = std::move(key);
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    startDone_ = false;
  }
  if (!Start()) return false;
  std::unique_lock<std::mutex> lock(stateMutex_);
  stateChanged_.wait_for(lock, kStartWait, [this] { return startDone_; });
  if (!running_) {
    lock.unlock();
    StopAndWait();  // the listener ended (or never said); reap its thread
  }
  return running_;
}

// Sessions end on the stop flag and stop event they were given. This waits until each session
// thread has decremented sessionCount_, and only then ends the listener and joins the remaining
// threads.
void StandbyServer::Stop() {
  if (!RequestStop()) return;
  {
    std::unique_lock<std::mutex> lock(sessionsMutex_);
    sessionEnded_.wait(lock, [this] { return sessionCount_.load() == 0; });
  }
  StopAndWait();
  JoinFinishedThreads();
  running_ = false;
}

int StandbyServer::Run() {
  engine::ServiceLog& log = engine_.Context().log;
  const std::string portText = std::to_string(port_);
  link::FramedSocket listener;
  const bool listening = port_ != 0 && listener.Listen(port_, address_, kListenBacklog);
  if (listening) {
    log.Write("TCP/IP High Availability Standby Server started successfuly! Port=" + portText);
  } else {
    log.Write("ERROR: TCP/IP High Availability Standby Server can't start! Port=" + portText);
  }
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    running_ = listening;
    startDone_ = true;
  }
  stateChanged_.notify_all();
  if (!listening) return 0;

  // Each pass joins finished session threads before accepting, so ended threads do not pile up
  // while the server runs.
  while (!IsStopping()) {
    pollfd fds[2] = {{listener.Handle(), POLLIN, 0}, {StopEvent(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (IsStopping()) break;
    JoinFinishedThreads();
    if (!(fds[0].revents & POLLIN)) continue;
    const int handle = listener.Accept(nullptr);
    if (handle < 0) {
      pollfd stop{StopEvent(), POLLIN, 0};
      ::poll(&stop, 1, 100);  // out of descriptors: wait a little instead of spinning
      continue;
    }
    // The count includes sessions that are still winding down, until their thread decrements it.
    if (sessionCount_.load() >= kMaxStandbySessions) {
      log.Write("Standby connection refused: " + std::to_string(kMaxStandbySessions) +
                " active nodes are connected already");
      Refuse(handle);
      continue;
    }
    link::WatchLinkLiveness(handle);
    StartSession(handle);
  }
  listener.Close();
  return 0;
}

// Ids skip 0, which Send reads as every session, and any id whose thread is not yet joined. After
// 0xFFFFFFFF the counter wraps to 0 and moves on to 1. If the thread cannot be created, the
// session is taken back out of sessions_ and the count is undone.
void StandbyServer::StartSession(int handle) {
  std::lock_guard<std::mutex> lock(sessionsMutex_);
  do {
    ++lastId_;
  } while (lastId_ == 0 || threads_.count(lastId_));
  auto session = std::make_shared<StandbySession>(lastId_, handle, engine_, key_, StopFlag(), StopEvent());
  ++sessionCount_;
  sessions_.push_back(session);
  try {
    threads_.emplace(lastId_, std::thread([this, session] { SessionThread(session); }));
  } catch (const std::system_error&) {
    sessions_.pop_back();
    --sessionCount_;
  }
}

void StandbyServer::SessionThread(std::shared_ptr<StandbySession> session) {
  const StandbySession::End end = session->Open() ? session->Run() : StandbySession::End::kRefused;
  {
    // Removed from sessions_ first, so Send stops queueing on a session whose thread is ending.
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    sessions_.erase(std::find(sessions_.begin(), sessions_.end(), session));
  }
  const std::string name = session->Name();
  if (end == StandbySession::End::kClosed && !name.empty()) {
    // The active went away: with a goodbye it left in order (and after a forced shutdown the
    // fail-over is done); without one it is lost and the standby takes over.
    engine_.SetServerConnection(name, 0, false, 0, 0);
    engine_.ReportServerState(name);
    if (session->GoodbyeSeen()) {
      if (session->ForcedOk()) engine_.OnForcedFailoverDone(name);
    } else {
      engine_.OnActiveLost(name);
    }
  }
  const uint32_t id = session->Id();
  session.reset();  // closes the connection
  // The decrement and the finished id are done under one lock and then notified; this is what Stop
  // waits for. JoinFinishedThreads joins the thread later.
  std::lock_guard<std::mutex> lock(sessionsMutex_);
  --sessionCount_;
  finished_.push_back(id);
  sessionEnded_.notify_all();
}

// Threads are moved out under the lock and joined after it is released, because a finishing
// session thread still needs sessionsMutex_.
void StandbyServer::JoinFinishedThreads() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    for (uint32_t id : finished_) {
      const auto found = threads_.find(id);
      if (found == threads_.end()) continue;
      done.push_back(std::move(found->second));
      threads_.erase(found);
    }
    finished_.clear();
  }
  for (auto& t : done) t.join();
}

void StandbyServer::Send(uint32_t session, const link::ProtocolMessage& message) {
  std::lock_guard<std::mutex> lock(sessionsMutex_);
  for (const auto& s : sessions_) {
    if (session == 0 || s->Id() == session) s->Push(message);
  }
}

}  // namespace velmora::monitor
