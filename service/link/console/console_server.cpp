/*
 * Connects the console listener to the engine. The constructors wire up the dispatcher and the
 * message handler. Run takes the port, the address and the client filter from the settings, then
 * serves. The outlet methods walk the session list to reach consoles. Each outgoing message is
 * encoded once into a shared frame buffer that every chosen session queues, so a broadcast costs
 * one encoding however many consoles are connected.
 */
#include "service/link/console/console_server.h"

#include <arpa/inet.h>

#include <array>

#include "protocol/wire/console_login.h"
#include "service/link/console/console_requests.h"
#include "service/link/console/login_handshake.h"

namespace velmora::link {

namespace {

std::array<uint8_t, 4> Octets(const sockaddr_in& address) {
  const uint32_t a = ntohl(address.sin_addr.s_addr);
  return {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
          static_cast<uint8_t>(a)};
}

// Values are matched to server::ServerLimits by position, so their order must follow its fields.
server::ServerLimits ConsoleLimits() {
  return server::ServerLimits{kLoginPoolSize, kLoginDeadline, wire::kMaxLoginPayload, kMaxConsoleSessions,
                              kDelayedLogins, server::kSilentConnectionWait};
}

constexpr const char* kConnections = "Console connections";
constexpr const char* kHandshake = "login";

}  // namespace

// The dispatcher gets *this as its console outlet, so handlers broadcast through this server.
ConsoleServer::ConsoleServer(engine::MonitorEngine& engine, pair::PairRole& pair)
    : server::TcpServerBase(ConsoleLimits(), kConnections, kHandshake),
      engine_(engine),
      dispatcher_(engine, pair, *this),
      handler_([this](ConsoleConnection& connection, const wire::ProtocolMessage& message) {
        dispatcher_.HandleConsoleMessage(connection, message);
        // An unset observer is skipped; a set one runs even when the dispatcher ignored the
        // message.
        if (requestObserver_) requestObserver_();
      }) {
  // Only this constructor registers the request families; the test constructor leaves the
  // dispatcher empty.
  RegisterConsoleRequests(dispatcher_);
  // Refused logins are counted on the sessions' threads; each session wakes the listener once its
  // login is answered, so the listener sees a line held back there.
  WriteHeldLinesOf(dispatcher_.Logins());
}

ConsoleServer::ConsoleServer(engine::MonitorEngine& engine, pair::PairRole& pair, ConsoleMessageHandler handler)
    : server::TcpServerBase(ConsoleLimits(), kConnections, kHandshake),
      engine_(engine),
      dispatcher_(engine, pair, *this),
      handler_(std::move(handler)) {
  // Held lines are still written here, because NewHandshake records refusals in the dispatcher's
  // guard whichever handler is used.
  WriteHeldLinesOf(dispatcher_.Logins());
}

ConsoleServer::~ConsoleServer() { Stop(); }

int ConsoleServer::Run() {
  engine::ServiceSettings& settings = engine_.Context().settings;
  const uint32_t port = settings.GetServerPort();
  const std::string portText = std::to_string(port);
  const auto report = [&](bool listening) {
    WriteLog(listening ? "TCP/IP Server started succeesfuly! Port=" + portText
                       : "ERROR: TCP/IP Server couldn't start! Port=" + portText);
  };
  // A port out of range is never tried; one held by another socket is tried until it comes free
  // (the default port lies in the range the kernel hands to outgoing connections).
  if (port > UINT16_MAX) {
    report(false);
    return 0;
  }
  // Run returns 0 on every path, so its result cannot tell a failed start from a served one.
  if (!ListenUntilStopped(static_cast<uint16_t>(port), settings.GetServerIP(), report)) return 0;
  // The filter is read once, between listening and serving, and Admits uses that value for every
  // later client.
  filter_ = settings.GetIpFilter();
  Serve();
  return 0;
}

bool ConsoleServer::Admits(const sockaddr_in& peer) {
  return filter_.Accepts(Octets(peer));  // a filtered client is closed silently
}

std::unique_ptr<server::Handshake> ConsoleServer::NewHandshake(const std::string& peer) {
  return std::make_unique<LoginHandshake>(dispatcher_.Logins(), peer);
}

std::shared_ptr<server::ServerSession> ConsoleServer::NewSession(uint32_t id,
                                                                 std::unique_ptr<wire::FramedSocket> socket,
                                                                 const std::string& peer,
                                                                 wire::ProtocolMessage opening) {
  // The context carries the stop flag and event, the shared handler, the engine log, and a
  // callback that wakes the listener once the login is done.
  return std::make_shared<ConsoleSession>(
      id, std::move(socket), peer, std::move(opening),
      ConsoleSession::Context{StopFlag(), StopEvent(), handler_, engine_.Context().log, [this] { WakeListener(); }});
}

void ConsoleServer::WriteLog(const std::string& line) { engine_.Context().log.Write(line); }

bool ConsoleServer::HasClients() {
  bool any = false;
  ForEachSession([&any](server::ServerSession& s) { any = any || static_cast<ConsoleSession&>(s).LoggedIn(); });
  return any;
}

bool ConsoleServer::HasSession(uint32_t session) {
  bool found = false;
  ForEachSession([&](server::ServerSession& s) { found = found || s.Id() == session; });
  return found;
}

bool ConsoleServer::SendTo(uint32_t session, uint16_t kind, uint16_t code, std::vector<uint8_t> data) {
  const SharedFrame frame =
      std::make_shared<const std::vector<uint8_t>>(wire::ProtocolMessage(kind, code, std::move(data)).Frame());
  bool sent = false;
  ForEachSession([&](server::ServerSession& s) {
    // Only the first session with that identifier gets the frame. Unlike broadcasts, this send
    // does not check whether the session has logged in.
    if (sent || s.Id() != session) return;
    static_cast<ConsoleSession&>(s).Push(frame);
    sent = true;
  });
  return sent;
}

void ConsoleServer::SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) {
  SendToAll(wire::ProtocolMessage(kind, code, std::move(data)));
}

void ConsoleServer::SendToAll(const wire::ProtocolMessage& message) {
  PushToLoggedIn(std::make_shared<const std::vector<uint8_t>>(message.Frame()));
}

void ConsoleServer::SendAllToAll(std::vector<engine::OutletMessage> messages) {
  std::vector<wire::ProtocolMessage> encoded;
  encoded.reserve(messages.size());
  // Sizes are summed first so that frames is allocated once: messages of 10, 20 and 30 frame bytes
  // reserve 60.
  size_t size = 0;
  for (engine::OutletMessage& message : messages) {
    encoded.emplace_back(message.kind, message.code, std::move(message.data));
    size += encoded.back().FrameSize();
  }
  std::vector<uint8_t> frames;
  frames.reserve(size);
  // Frames are appended in the given order, so every session receives the messages in that order.
  for (const wire::ProtocolMessage& message : encoded) message.AppendFrame(frames);
  PushToLoggedIn(std::make_shared<const std::vector<uint8_t>>(std::move(frames)));
}

void ConsoleServer::PushToLoggedIn(const SharedFrame& frames) {
  // Encoded once; every session queues the same bytes.
  ForEachSession([&frames](server::ServerSession& s) {
    auto& session = static_cast<ConsoleSession&>(s);
    // A session still waiting for its login answer gets no broadcast.
    if (session.LoggedIn()) session.Push(frames);
  });
}

}  // namespace velmora::link
