#include "service/link/console/console_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "service/link/console/console_requests.h"
#include "protocol/wire/framed_socket.h"

namespace velmora::link {

namespace {

constexpr int kListenBacklog = 8;

std::array<uint8_t, 4> Octets(const sockaddr_in& address) {
  const uint32_t a = ntohl(address.sin_addr.s_addr);
  return {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
          static_cast<uint8_t>(a)};
}

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

void Refuse(int handle) {
  ::shutdown(handle, SHUT_RDWR);
  ::close(handle);
}

}  // namespace

ConsoleServer::ConsoleServer(engine::MonitorEngine& engine)
    : engine_(engine),
      dispatcher_(engine, *this),
      handler_([this](ConsoleConnection& connection, const ProtocolMessage& message) {
        dispatcher_.HandleConsoleMessage(connection, message);
      }) {
  RegisterConsoleRequests(dispatcher_);
}

ConsoleServer::ConsoleServer(engine::MonitorEngine& engine, ConsoleMessageHandler handler)
    : engine_(engine), dispatcher_(engine, *this), handler_(std::move(handler)) {}

ConsoleServer::~ConsoleServer() { Stop(); }

void ConsoleServer::Stop() {
  RequestStop();
  {
    std::unique_lock<std::mutex> lock(threadsMutex_);
    sessionEnded_.wait(lock, [this] { return sessionCount_.load() == 0; });
  }
  StopAndWait();
  JoinFinishedThreads();
}

int ConsoleServer::Run() {
  engine::ServiceSettings& settings = engine_.Context().settings;
  engine::ServiceLog& log = engine_.Context().log;
  const uint32_t port = settings.GetServerPort();
  const std::string portText = std::to_string(port);
  FramedSocket listener;
  if (port < 1 || port > 65535 ||
      !listener.Listen(static_cast<uint16_t>(port), settings.GetServerIP(), kListenBacklog)) {
    log.Write("ERROR: TCP/IP Server couldn't start! Port=" + portText);
    return 0;
  }
  log.Write("TCP/IP Server started succeesfuly! Port=" + portText);
  const engine::IpFilter filter = settings.GetIpFilter();

  while (!IsStopping()) {
    pollfd fds[2] = {{listener.Handle(), POLLIN, 0}, {StopEvent(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (IsStopping()) break;
    JoinFinishedThreads();
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_in peer{};
    const int handle = listener.Accept(&peer);
    if (handle < 0) {
      // Out of descriptors or memory: the connection stays pending; wait a little (or for the
      // stop) instead of spinning on it.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pollfd stop{StopEvent(), POLLIN, 0};
        ::poll(&stop, 1, 100);
      }
      continue;
    }
    if (!filter.Accepts(Octets(peer))) {
      Refuse(handle);  // silently: nothing is sent to a filtered client
      continue;
    }
    if (const std::string reason = RefusalReason(); !reason.empty()) {
      if (const uint64_t count = refusals_.Count(LogThrottle::Clock::now()))
        log.Write("Console connections refused: " + std::to_string(count) +
                  " since the last report, the last from " + AddressText(peer) + " (" + reason + ")");
      Refuse(handle);
      continue;
    }
    StartSession(handle, AddressText(peer));
  }
  listener.Close();
  return 0;
}

uint32_t ConsoleServer::NextSessionId() {
  // Called under threadsMutex_; skips 0 and identifiers still in use after a wrap-around.
  do {
    ++lastSessionId_;
  } while (lastSessionId_ == 0 || threads_.count(lastSessionId_));
  return lastSessionId_;
}

int ConsoleServer::PendingLogins() {
  engine::ScopedLock lock(sessionLock_);
  return static_cast<int>(std::count_if(sessions_.begin(), sessions_.end(), [](const auto& s) { return !s->LoggedIn(); }));
}

std::string ConsoleServer::RefusalReason() {
  if (sessionCount_.load() >= kMaxConsoleSessions)
    return std::to_string(kMaxConsoleSessions) + " consoles are connected already";
  if (PendingLogins() >= kMaxPendingLogins)
    return std::to_string(kMaxPendingLogins) + " connections are waiting to log in already";
  return {};
}

void ConsoleServer::StartSession(int handle, const std::string& peer) {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  const uint32_t id = NextSessionId();
  auto session = std::make_shared<ConsoleSession>(id, handle, peer, StopFlag(), StopEvent(), handler_);
  // Listed before its thread runs, so that the next connection already counts it.
  {
    engine::ScopedLock sessions(sessionLock_);
    sessions_.push_back(session);
  }
  ++sessionCount_;
  try {
    threads_.emplace(id, std::thread([this, session] { SessionThread(session); }));
  } catch (const std::system_error&) {
    RemoveSession(session.get());
    --sessionCount_;  // the session's socket closes with it
  }
}

void ConsoleServer::SessionThread(std::shared_ptr<ConsoleSession> session) {
  const uint32_t id = session->SessionId();
  if (session->Open()) session->Run();
  if (session->Overflowed()) {
    engine_.Context().log.Write("Console session from " + session->PeerAddress() + " closed: more than " +
                                std::to_string(kSessionOutputCap / (1024 * 1024)) +
                                " MiB of answers waited for a console that does not read them");
  }
  RemoveSession(session.get());
  session.reset();  // closes the connection

  std::lock_guard<std::mutex> lock(threadsMutex_);
  --sessionCount_;
  finished_.push_back(id);
  sessionEnded_.notify_all();
}

void ConsoleServer::RemoveSession(const ConsoleSession* session) {
  engine::ScopedLock lock(sessionLock_);
  const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                  [session](const auto& s) { return s.get() == session; });
  if (found != sessions_.end()) sessions_.erase(found);
}

void ConsoleServer::JoinFinishedThreads() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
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

bool ConsoleServer::HasSession(uint32_t session) {
  engine::ScopedLock lock(sessionLock_);
  return std::any_of(sessions_.begin(), sessions_.end(),
                     [session](const auto& s) { return s->SessionId() == session; });
}

bool ConsoleServer::SendTo(uint32_t session, uint16_t kind, uint16_t code, std::vector<uint8_t> data) {
  engine::ScopedLock lock(sessionLock_);
  for (const auto& s : sessions_) {
    if (s->SessionId() == session) {
      s->Push(ProtocolMessage(kind, code, std::move(data)));
      return true;
    }
  }
  return false;
}

void ConsoleServer::SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) {
  SendToAll(ProtocolMessage(kind, code, std::move(data)));
}

void ConsoleServer::SendToAll(const ProtocolMessage& message) {
  // Serialised once; every session queues the same bytes.
  const SharedFrame frame = std::make_shared<const std::vector<uint8_t>>(message.Serialise());
  engine::ScopedLock lock(sessionLock_);
  for (const auto& s : sessions_) {
    if (s->LoggedIn()) s->Push(frame);
  }
}

}  // namespace velmora::link
