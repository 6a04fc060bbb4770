// The console server of a real velmora program against hostile and unlucky consoles: a damaged
// settings file, password changes and a crash, a console that stops reading, a console reading a
// large log, crowds of connections that never log in and of password guessers on other
// addresses and on the console's own, a crowd from many addresses and the log, and large frames
// before a login.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/password_hash.h"
#include "service/engine/settings/service_settings.h"
#include "service/link/console/console_server.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/process_status.h"
#include "testsupport/temp_root.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleClient;
using Bytes = std::vector<uint8_t>;

constexpr size_t kMiB = 1024 * 1024;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The address 127.0.0.<n>: every one of them reaches the loopback.
std::string Loopback(int n) { return "127.0.0." + std::to_string(n); }

// Threads of a test's crowd, told to stop and joined however the test ends.
class Crowd {
 public:
  ~Crowd() { Stop(); }
  template <typename Body>
  void Add(Body body) {
    threads_.emplace_back(std::move(body));
  }
  void Stop() {
    stop = true;
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  }
  std::atomic<bool> stop{false};

 private:
  std::vector<std::thread> threads_;
};

// Waits, in short steps so that `stop` is seen, until the socket has a message or is closed.
bool AwaitAnswer(wire::FramedSocket& socket, const std::atomic<bool>& stop) {
  std::vector<uint8_t> payload;
  while (!stop && !socket.IsClosed()) {
    if (socket.ReceiveFrame(payload, std::chrono::milliseconds(100))) return true;
  }
  return false;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ConsoleHardening : public ::testing::Test {
 protected:
  std::unique_ptr<ConsoleClient> Connected() {
    auto client = std::make_unique<ConsoleClient>();
    EXPECT_TRUE(client->Connect(velmora.Port()));
    return client;
  }
  // A console logged in with `password`, by default the installation's.
  std::unique_ptr<ConsoleClient> LoggedIn(std::optional<std::string> password = std::nullopt) {
    auto client = Connected();
    EXPECT_TRUE(client->Login(password.value_or(velmora.Password())));
    return client;
  }
  bool LogShows(const std::string& part, std::chrono::milliseconds timeout = 5s) {
    return testing::WaitFor([&] { return velmora.Log().find(part) != std::string::npos; }, timeout);
  }
  engine::ConfData StoredConf() {
    engine::ConfData conf;
    engine::DecodeConf(persist::ReadFile(root.DataFolder() + "Conf.dat").value_or(Bytes{}), conf);
    return conf;
  }

  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
};

// Random bytes in Conf.dat: no password, the empty one included, logs in, and the log says how
// to recover, once however many logins are tried.
TEST_F(ConsoleHardening, ADamagedSettingsFileLocksTheConsoleInsteadOfEmptyingThePassword) {
  ASSERT_TRUE(velmora.Start());
  ASSERT_EQ(velmora.Stop(), 0);
  std::mt19937 random(11);
  Bytes noise(120);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + "Conf.dat", noise));

  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  for (const std::string& guess : {std::string(), velmora.Password(), std::string()}) {
    ConsoleClient c;
    ASSERT_TRUE(c.Connect(velmora.Port()));
    EXPECT_FALSE(c.Login(guess)) << '"' << guess << '"';
  }
  const std::string log = velmora.Log();
  EXPECT_NE(log.find("Conf.dat could not be read whole"), std::string::npos) << log;
  EXPECT_EQ(Occurrences(log, "Console logins are refused: the console password could not be read"), 1u) << log;
  ASSERT_EQ(velmora.Stop(), 0);
  EXPECT_TRUE(engine::IsLockedPassword(StoredConf().consolePassword));
}

// The new password is on disk when its answer arrives: a crash right after keeps it. A new
// password holding a zero byte could never be sent by a login and is refused.
TEST_F(ConsoleHardening, APasswordChangeIsSavedBeforeItsAnswerAndAZeroByteIsRefused) {
  ASSERT_TRUE(velmora.Start());
  auto c = LoggedIn();
  ASSERT_TRUE(c->Send(wire::MSG_CHANGE_PASSWORD, Text(velmora.Password() + std::string("\tbad\0byte", 9))));
  EXPECT_EQ(c->Receive(), wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_FAILED));
  ASSERT_TRUE(c->Send(wire::MSG_CHANGE_PASSWORD, Text(velmora.Password() + "\tn3w")));
  EXPECT_EQ(c->Receive(), wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_PASSWORD_CHANGED));
  EXPECT_TRUE(engine::VerifyPassword(StoredConf().consolePassword, "n3w"));

  ASSERT_EQ(::kill(velmora.Pid(), SIGKILL), 0);
  velmora.Stop();
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  EXPECT_TRUE(LoggedIn("n3w"));
}

// One console stops reading while another asks for large answers that go to every console, and a
// third reads them all: the stalled session is closed at its cap (logged once, with its cause),
// the reading one gets every broadcast, and the asking one is still served.
TEST_F(ConsoleHardening, AStalledConsoleIsClosedWhileTheOthersGetTheSameBroadcasts) {
  ASSERT_TRUE(velmora.Start());
  auto stalled = LoggedIn();
  auto reader = LoggedIn();
  auto sender = LoggedIn();
  std::atomic<int> read{0};
  Crowd reading;
  reading.Add([&] {
    while (!reading.stop) {
      if (reader->Expect(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE, 100ms)) ++read;
    }
  });
  const Bytes name(kMiB, 'n');
  const std::string closed = "closed: it did not read its answers";
  int sent = 0;
  for (; sent < 40 && velmora.Log().find(closed) == std::string::npos; ++sent) {
    ASSERT_TRUE(sender->Send(wire::MSG_GET_TARGET_STATE, name));
    ASSERT_TRUE(sender->Expect(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE)) << sent;
  }
  ASSERT_TRUE(LogShows(closed)) << velmora.Log();
  EXPECT_TRUE(stalled->WaitClosed(10s));
  EXPECT_TRUE(testing::WaitFor([&] { return read.load() == sent; }, 10s)) << read.load() << " of " << sent;
  reading.Stop();
  EXPECT_EQ(Occurrences(velmora.Log(), closed), 1u);
  EXPECT_FALSE(reader->IsClosed());
  ASSERT_TRUE(sender->Send(wire::MSG_GET_VERSION));
  EXPECT_TRUE(sender->Expect(wire::MSG_KIND_DATA, wire::MSG_VERSION));
}

// A log larger than the unread cap still reaches a console that reads it, whole, and nothing
// says that the console did not read.
TEST_F(ConsoleHardening, ATwelveMiBLogReachesAConsoleThatReads) {
  ASSERT_TRUE(velmora.Start());
  ASSERT_EQ(velmora.Stop(), 0);
  {
    engine::ServiceSettings settings;  // a log limit above the log, so that the start keeps it
    settings.Load();
    settings.SetLogSizeLimit(static_cast<int32_t>(32 * kMiB));
    ASSERT_TRUE(settings.Save());
  }
  const std::string line = "01/02/2024 10:00:00 - a line of a long log, kept from an earlier run";
  std::string old = persist::ReadTextFile(root.LogFolder() + "LogFile.txt").value_or("");
  size_t lineFeedSize = 0;  // the text as the console gets it, with single line feeds
  while (lineFeedSize < 12 * kMiB) {
    old += line + "\r\n";
    lineFeedSize += line.size() + 1;
  }
  ASSERT_TRUE(persist::WriteFileAtomic(root.LogFolder() + "LogFile.txt", old));
  ASSERT_TRUE(velmora.Launch()) << "did not start";

  auto c = LoggedIn();
  ASSERT_TRUE(c->Send(wire::MSG_GET_LOG));
  const auto text = c->Expect(wire::MSG_KIND_DATA, wire::MSG_LOG_TEXT, 30s);
  ASSERT_TRUE(text);
  EXPECT_GE(text->Data().size(), lineFeedSize);
  const std::string got(text->Data().begin(), text->Data().end());
  EXPECT_NE(got.find(line + "\n" + line + "\n"), std::string::npos);
  ASSERT_TRUE(c->Send(wire::MSG_GET_VERSION));
  EXPECT_TRUE(c->Expect(wire::MSG_KIND_DATA, wire::MSG_VERSION));
  EXPECT_EQ(velmora.Log().find("did not read"), std::string::npos);
}

// Connections that never log in reach the service once the kernel has kept them for a second, and
// then wait in a small pool of their own: a full pool drops its oldest for each newcomer (which
// of them the kernel hands over last is its own affair), the drops are logged as a count, the
// rest go at the login deadline, and a console logged in before keeps its session.
TEST_F(ConsoleHardening, ACrowdOfIdleConnectionsCannotHoldTheSessionSlots) {
  ASSERT_TRUE(velmora.Start());
  auto console = LoggedIn();
  std::vector<std::unique_ptr<wire::FramedSocket>> crowd;
  for (int i = 0; i < 70; ++i) {
    crowd.push_back(std::make_unique<wire::FramedSocket>());
    ASSERT_TRUE(crowd.back()->Connect(velmora.Port(), "127.0.0.1"));
  }
  // All but a pool's worth are dropped at once; those wait for the deadline.
  std::vector<uint8_t> payload;
  ASSERT_TRUE(testing::WaitFor(
      [&] {
        int open = 0;
        for (auto& s : crowd) {
          s->ReceiveFrame(payload);
          open += s->IsClosed() ? 0 : 1;
        }
        return open == static_cast<int>(kLoginPoolSize);
      },
      5s));
  // The service appends the lines of a gather window together, a moment after what they report.
  EXPECT_TRUE(testing::WaitFor(
      [&] { return Occurrences(velmora.Log(), "Console connections from 127.0.0.1 closed before the login: ") == 1u; },
      5s))
      << velmora.Log();
  ASSERT_TRUE(console->Send(wire::MSG_GET_VERSION));
  EXPECT_TRUE(console->Expect(wire::MSG_KIND_DATA, wire::MSG_VERSION));

  // The waiting ones are dropped at the login deadline.
  EXPECT_TRUE(testing::WaitFor(
      [&] {
        for (auto& s : crowd) {
          s->ReceiveFrame(payload);
          if (!s->IsClosed()) return false;
        }
        return true;
      },
      kLoginDeadline + 3s));
  EXPECT_TRUE(LoggedIn());
}

// Guessers in parallel from one address get their passwords checked later and later, are
// counted in the log once, and the right password still logs in afterwards.
TEST_F(ConsoleHardening, PasswordGuessingIsSlowedAndCounted) {
  ASSERT_TRUE(velmora.Start());
  std::atomic<int> refused{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> guessers;
  for (int g = 0; g < 8; ++g) {
    guessers.emplace_back([&, g] {
      for (int i = 0; !stop; ++i) {
        ConsoleClient c;
        if (!c.Connect(velmora.Port())) continue;
        if (!c.Send(wire::MSG_LOGIN, Text("guess" + std::to_string(g) + "-" + std::to_string(i)))) continue;
        const auto answer = c.Receive(6s);
        if (answer && answer->Code() == wire::MSG_LOGIN_FAILED) ++refused;
      }
    });
  }
  std::this_thread::sleep_for(3s);
  stop = true;
  for (auto& t : guessers) t.join();
  // Unslowed, eight guessers get hundreds of answers in three seconds.
  EXPECT_GT(refused.load(), 0);
  EXPECT_LT(refused.load(), 40);
  EXPECT_EQ(Occurrences(velmora.Log(), " failed console login(s) from 127.0.0.1"), 1u) << velmora.Log();
  EXPECT_TRUE(LoggedIn());
}

// Crowds on other loopback addresses: 64 holders that connect, send nothing and connect again
// whenever they are dropped, and guessers that try passwords in a loop. A real console still logs
// in, ten times in a row; the holders were dropped and came back all along. A console kept out
// would be dropped from the pool, or closed at the login deadline: the wait runs past it. (Its
// password is checked in line with the guessers' every few seconds, so on a loaded machine a
// login may take a second or more.)
TEST_F(ConsoleHardening, HoldersAndGuessersOnOtherAddressesDoNotKeepARealConsoleOut) {
  constexpr int kHolders = 64;
  constexpr int kGuessers = 4;
  constexpr int kFirstGuesser = 100;
  constexpr auto kRealLogin = kLoginDeadline + 1s;
  ASSERT_TRUE(velmora.Start());
  std::atomic<int> holds{0};
  std::atomic<int> guesses{0};
  Crowd crowd;
  for (int h = 0; h < kHolders; ++h) {
    crowd.Add([&, h] {
      while (!crowd.stop) {
        wire::FramedSocket s;
        if (!s.ConnectFrom(Loopback(2 + h), velmora.Port(), "127.0.0.1", 1s)) continue;
        ++holds;
        AwaitAnswer(s, crowd.stop);  // nothing comes: it holds its place until it is dropped
      }
    });
  }
  for (int g = 0; g < kGuessers; ++g) {
    crowd.Add([&, g] {
      for (int i = 0; !crowd.stop; ++i) {
        wire::FramedSocket s;
        if (!s.ConnectFrom(Loopback(kFirstGuesser + g), velmora.Port(), "127.0.0.1", 1s)) continue;
        const Bytes guess = Text("guess-" + std::to_string(g) + "-" + std::to_string(i));
        if (s.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN, guess).Serialise()) &&
            AwaitAnswer(s, crowd.stop)) {
          ++guesses;
        }
      }
    });
  }
  // The pool is full and the holders are being dropped and coming back.
  ASSERT_TRUE(testing::WaitFor([&] { return holds.load() > 2 * kHolders; }, 10s)) << holds.load();
  for (int round = 0; round < 10; ++round) {
    ConsoleClient real;
    ASSERT_TRUE(real.Connect(velmora.Port()));
    const auto asked = std::chrono::steady_clock::now();
    const bool in = real.Login(velmora.Password(), kRealLogin);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_TRUE(in) << "round " << round << (real.IsClosed() ? ": closed" : ": unanswered") << " after "
                    << took.count() << " ms";
  }
  const int holdsDuring = holds.load();
  crowd.Stop();
  EXPECT_GT(holdsDuring, 2 * kHolders);
  EXPECT_GT(guesses.load(), 0);
  const std::string log = velmora.Log();
  EXPECT_NE(log.find(" failed console login(s) from 127.0.0.10"), std::string::npos) << log;
  EXPECT_NE(log.find("Console connections from 1 other address closed before the login: "), std::string::npos) << log;
}

// Thirty-two guessers on the address of a real console, trying passwords in a loop: the right
// password still logs in within the back-off (at most 4 s, each try waiting out its own delay
// outside the waiting pool), ten times in a row, while each guesser gets no more than one try a
// delay.
TEST_F(ConsoleHardening, ARightPasswordGetsInBesideGuessersOnItsAddress) {
  constexpr int kGuessers = 32;
  constexpr int kRounds = 10;
  // The login waits out the address's back-off (4 s at most); its time on this machine is a figure
  // (login_ms), not a bound: the limit only tells a real console kept out from a slow machine.
  constexpr auto kRealLogin = 30s;
  // Tries of a guesser, at most, before the back-off reaches its longest (the shorter delays add
  // up to less than the longest).
  constexpr int kTriesToLongestDelay = 6;
  ASSERT_TRUE(velmora.Start());
  std::atomic<int> guesses{0};
  Crowd crowd;
  const auto start = std::chrono::steady_clock::now();
  for (int g = 0; g < kGuessers; ++g) {
    crowd.Add([&, g] {
      for (int i = 0; !crowd.stop; ++i) {
        wire::FramedSocket s;
        if (!s.Connect(velmora.Port(), "127.0.0.1", 1s)) continue;
        const Bytes guess = Text("guess-" + std::to_string(g) + "-" + std::to_string(i));
        if (s.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN, guess).Serialise()) &&
            AwaitAnswer(s, crowd.stop)) {
          ++guesses;
        }
      }
    });
  }
  // Three tries of every guesser: the address is under its longest back-off.
  ASSERT_TRUE(testing::WaitFor([&] { return guesses.load() >= 3 * kGuessers; }, 60s));
  int loggedIn = 0;
  std::string times;
  for (int round = 0; round < kRounds; ++round) {
    ConsoleClient real;
    ASSERT_TRUE(real.Connect(velmora.Port()));
    const auto asked = std::chrono::steady_clock::now();
    const bool in = real.Login(velmora.Password(), kRealLogin);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_TRUE(in) << "round " << round << (real.IsClosed() ? ": closed" : ": unanswered") << " after "
                    << took.count() << " ms";
    loggedIn += in ? 1 : 0;
    times += (times.empty() ? "" : " ") + std::to_string(took.count());
  }
  crowd.Stop();
  EXPECT_EQ(loggedIn, kRounds);
  RecordProperty("login_ms", times);
  // Each guesser has at most one try per delay once the back-off is at its longest.
  const auto delays = (std::chrono::steady_clock::now() - start) / server::kMaxRetryDelay + kTriesToLongestDelay;
  EXPECT_LE(guesses.load(), kGuessers * delays) << guesses.load();
}

// The failed logins a log counts: the sum of the counts its failure lines start with.
uint64_t FailedLoginsCounted(const std::string& log) {
  const std::string marker = " failed console login(s) from ";
  uint64_t sum = 0;
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const size_t start = log.rfind('\t', at) + 1;
    sum += std::stoull(log.substr(start, at - start));
  }
  return sum;
}

// The failure line that names `address` (not merely an address that starts with it); empty when
// there is none.
std::string FailureLineNaming(const std::string& log, const std::string& address) {
  const std::string marker = " failed console login(s) from ";
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const size_t start = log.rfind('\n', at) + 1;
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (size_t found = line.find(address); found != std::string::npos; found = line.find(address, found + 1)) {
      const size_t after = found + address.size();
      if (after == line.size() || !std::isdigit(static_cast<unsigned char>(line[after]))) return line;
    }
  }
  return {};
}

// One wrong password from `from`; true when it was answered as refused.
bool WrongPasswordFrom(uint16_t port, const std::string& from) {
  ConsoleClient c;
  if (!c.Connect(port, "127.0.0.1", from) || !c.Send(wire::MSG_LOGIN, Text("not the password"))) return false;
  const auto answer = c.Receive(20s);  // waits out the address's back-off first
  return answer && answer->Kind() == wire::MSG_KIND_ANSWER && answer->Code() == wire::MSG_LOGIN_FAILED;
}

// A crowd from many addresses, driven by one thread: each address keeps one connection open at a
// time. A holder sends nothing, is dropped from the login pool in the end and connects again at
// once; a guesser sends a wrong password, waits for its refusal and tries again after `pause`
// (the guessers' first tries spread over one pause). A connection that gets nowhere for 15 s is
// given up and made again.
class AddressCrowd {
 public:
  using Clock = std::chrono::steady_clock;

  AddressCrowd(uint16_t port, const std::vector<std::string>& holders, const std::vector<std::string>& guessers,
               std::chrono::milliseconds pause)
      : port_(port), pause_(pause) {
    const auto start = Clock::now();
    for (const auto& a : holders) members_.push_back(Member{a, false, start});
    for (size_t i = 0; i < guessers.size(); ++i) {
      members_.push_back(Member{guessers[i], true, start + pause * static_cast<int64_t>(i) / guessers.size()});
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~AddressCrowd() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& m : members_) Close(m, Clock::now());
  }
  int Dropped() const { return dropped_.load(); }
  int Refused() const { return refused_.load(); }
  // Guessing addresses that have had a wrong password refused.
  int GuessersRefused() const { return guessersRefused_.load(); }

 private:
  struct Member {
    std::string from;
    bool guesser = false;
    Clock::time_point next;  // of its next connection
    Clock::time_point opened{};
    int fd = -1;
    bool connected = false;
    bool answered = false;
    bool everRefused = false;
  };
  static void Close(Member& m, Clock::time_point next) {
    if (m.fd >= 0) ::close(m.fd);
    m.fd = -1;
    m.connected = false;
    m.answered = false;
    m.next = next;
  }
  void Open(Member& m) {
    m.opened = Clock::now();
    m.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m.fd < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, m.from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port_);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::bind(m.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(m.fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
      Close(m, Clock::now() + 100ms);
    }
  }
  void Serve(Member& m, short revents) {
    if (!m.connected) {
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(m.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return Close(m, Clock::now() + 100ms);
      }
      m.connected = true;
      if (m.guesser) {
        const auto frame =
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN, Text("guess from " + m.from)).Frame();
        if (::send(m.fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
          Close(m, Clock::now() + pause_);
        }
      }
      return;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buffer[512];
    for (;;) {
      const ssize_t n = ::recv(m.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        m.answered = true;
        continue;
      }
      if (n < 0 && errno == EAGAIN) return;
      break;  // the service closed it
    }
    if (m.guesser && m.answered) {
      ++refused_;
      if (!m.everRefused) ++guessersRefused_;
      m.everRefused = true;
    } else if (!m.guesser) {
      ++dropped_;
    }
    Close(m, Clock::now() + (m.guesser ? pause_ : 0ms));
  }
  void Run() {
    std::vector<pollfd> fds;
    std::vector<Member*> polled;
    while (!stop_) {
      fds.clear();
      polled.clear();
      const auto now = Clock::now();
      for (auto& m : members_) {
        if (m.fd >= 0 && now - m.opened > 15s) Close(m, now);
        if (m.fd < 0 && now >= m.next) Open(m);
        if (m.fd < 0) continue;
        fds.push_back({m.fd, static_cast<short>(m.connected ? POLLIN : POLLOUT), 0});
        polled.push_back(&m);
      }
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents != 0) Serve(*polled[i], fds[i].revents);
      }
    }
  }

  const uint16_t port_;
  const std::chrono::milliseconds pause_;
  std::vector<Member> members_;
  std::atomic<bool> stop_{false};
  std::atomic<int> dropped_{0};
  std::atomic<int> refused_{0};
  std::atomic<int> guessersRefused_{0};
  std::thread thread_;
};

// One wrong password from each of 61 new addresses (sixty named, one in the minute's summary),
// then one from a new address, then five more from the first address (both counted in the
// summary of the next minute), then nothing.
class FailedLoginsOfAMinute : public ConsoleHardening {
 protected:
  static constexpr uint64_t kFailures = 61 + 1 + 5;
  const std::string newcomer = "127.45.0.1";

  void FailTheMinutesLogins() {
    for (int i = 1; i <= 61; ++i) ASSERT_TRUE(WrongPasswordFrom(velmora.Port(), "127.44.0." + std::to_string(i))) << i;
    ASSERT_TRUE(WrongPasswordFrom(velmora.Port(), newcomer));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WrongPasswordFrom(velmora.Port(), "127.44.0.1")) << i;
  }
};

// Nothing follows the failures but the stop: the stop writes the summary that was held back, so
// the log names the newcomer and counts every failure.
TEST_F(FailedLoginsOfAMinute, TheStopWritesTheSummaryHeldBack) {
  ASSERT_TRUE(velmora.Start());
  ASSERT_NO_FATAL_FAILURE(FailTheMinutesLogins());
  ASSERT_EQ(velmora.Stop(), 0);
  const std::string log = velmora.Log();
  EXPECT_NE(FailureLineNaming(log, newcomer), "") << log;
  EXPECT_EQ(FailedLoginsCounted(log), kFailures) << log;
}

// Nothing follows the failures at all: the summary is written when its minute is over, however
// long the next failure is in coming. (The wait is generous; the time is a figure.)
TEST_F(FailedLoginsOfAMinute, TheSummaryIsWrittenWhenItsMinuteIsOver) {
  ASSERT_TRUE(velmora.Start());
  ASSERT_NO_FATAL_FAILURE(FailTheMinutesLogins());
  const auto last = std::chrono::steady_clock::now();
  EXPECT_TRUE(testing::WaitFor([&] { return FailedLoginsCounted(velmora.Log()) == kFailures; }, 90s))
      << velmora.Log();
  const auto after =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last).count();
  RecordProperty("summary_after_last_failure_ms", static_cast<int>(after));
  std::printf("every failed login counted %lld ms after the last\n", static_cast<long long>(after));
  const std::string log = velmora.Log();
  EXPECT_NE(FailureLineNaming(log, newcomer), "") << log;
}

// A crowd from 2000 addresses, 1400 holding places in the login pool until they are dropped and
// 600 trying wrong passwords, twice as many as a summary lists failing each minute; in its midst,
// once most guessing addresses have been refused, one wrong password from each of three new
// addresses: each new address is named within a minute or so (in its own line, or in the
// minute's summary, ahead of the crowd's addresses seen before), the drops are counted in a few
// lines, and the failures cost some sixty named lines and a summary a minute, however long the
// crowd goes on. (The service before it named none of the three: the summary listed the crowd's
// first three hundred in the order they came.)
TEST_F(ConsoleHardening, ACrowdFromManyAddressesIsBoundedInTheLogAndNewFailuresAreNamed) {
  constexpr int kAddresses = 2000;
  constexpr int kHolders = 1400;
  // Each guessing address tries a wrong password about once a minute: twice as many addresses as
  // a summary lists fail within each minute, at a pace the service checks on a busy machine.
  constexpr auto kGuessPause = 60s;
  constexpr size_t kDropLinesAMinute = server::kNamedAddressesPerPeriod + 1;
  const std::vector<std::string> newcomers = {"127.2.0.1", "127.2.0.2", "127.2.0.3"};
  ASSERT_TRUE(velmora.Start());
  auto console = LoggedIn();
  // A crowd's summaries name hundreds of addresses: a log limit that no save tick empties meanwhile.
  ASSERT_TRUE(console->Send(wire::MSG_SET_LOG_LIMIT, wire::U32Data(64 * kMiB)));
  ASSERT_TRUE(console->Send(wire::MSG_GET_LOG_LIMIT));
  ASSERT_TRUE(console->Expect(wire::MSG_KIND_DATA, wire::MSG_LOG_LIMIT));
  const size_t linesBefore = Occurrences(velmora.Log(), "\n");
  std::vector<std::string> holders, guessers;
  for (int a = 0; a < kAddresses; ++a) {
    (a < kHolders ? holders : guessers).push_back("127.1." + std::to_string(a / 250) + "." + std::to_string(1 + a % 250));
  }
  const auto crowdStart = std::chrono::steady_clock::now();
  AddressCrowd crowd(velmora.Port(), holders, guessers, kGuessPause);
  // Most guessing addresses have been refused: the crowd's addresses are known (on a busy machine
  // the last ones take long to get their first check).
  ASSERT_TRUE(testing::WaitFor([&] { return crowd.GuessersRefused() >= static_cast<int>(guessers.size()) * 4 / 5; },
                               150s))
      << crowd.GuessersRefused() << " guessing addresses refused";
  const auto established = std::chrono::steady_clock::now();
  for (const auto& from : newcomers) EXPECT_TRUE(WrongPasswordFrom(velmora.Port(), from)) << from;
  const auto failed = std::chrono::steady_clock::now();
  std::string times;
  int named = 0;
  for (const auto& from : newcomers) {
    std::string line;
    const bool found = testing::WaitFor(
        [&] {
          line = FailureLineNaming(velmora.Log(), from);
          return !line.empty();
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(90s - (std::chrono::steady_clock::now() - failed)));
    const auto after =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - failed).count();
    EXPECT_TRUE(found) << from;
    named += found ? 1 : 0;
    times += (times.empty() ? "" : " ") + std::to_string(after);
    std::printf("%s named %lld ms after its failed login, in: %.200s...\n", from.c_str(),
                static_cast<long long>(after), line.c_str());
  }
  RecordProperty("newcomers_named", named);
  RecordProperty("newcomers_named_after_ms", times);
  crowd.Stop();
  const auto minutes =
      std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - crowdStart).count() + 1;
  const std::string log = velmora.Log();
  EXPECT_GT(crowd.Dropped(), kHolders);
  // More failures than a minute's named lines and summary list can name.
  EXPECT_GT(crowd.Refused(), static_cast<int>(server::kNamedFailuresPerPeriod + server::kListedAddresses));
  // Each minute at most: sixty named failures and a summary, and a few lines of drops.
  EXPECT_LE(Occurrences(log, "\n") - linesBefore,
            static_cast<size_t>(minutes) * (server::kNamedFailuresPerPeriod + 1 + kDropLinesAMinute) + 1)
      << log;
  EXPECT_NE(log.find(" other addresses closed before the login: "), std::string::npos) << log;
  std::printf("crowd established after %lld ms; log lines during the crowd: %zu, %zu of them failed logins\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(established - crowdStart).count()),
              Occurrences(log, "\n") - linesBefore, Occurrences(log, " failed console login(s) from "));
  EXPECT_TRUE(LoggedIn());
}

// Sixty-four connections from the console's own address that send nothing and connect again as
// soon as they are dropped, beside a console that tries to log in once a second, its login
// leaving a moment after its connect as a real console's does: a login that has arrived is never
// dropped to make room for them, so at least nine tries in ten log in, each within 5 s. (The
// service before it let the silent ones turn the pool over within a millisecond: 0 of 10 with this
// moment, 2 of 10 with 5 ms, 5 of 10 with 1 ms.)
TEST_F(ConsoleHardening, SilentConnectionsOnItsAddressDoNotDropAConsolesLogin) {
  constexpr int kHolders = 64;
  constexpr int kTries = 10;
  constexpr auto kLoginAfterConnect = 20ms;
  ASSERT_TRUE(velmora.Start());
  std::atomic<int> holds{0};
  Crowd crowd;
  for (int h = 0; h < kHolders; ++h) {
    crowd.Add([&] {
      while (!crowd.stop) {
        wire::FramedSocket s;
        if (!s.Connect(velmora.Port(), "127.0.0.1", 1s)) continue;
        ++holds;
        AwaitAnswer(s, crowd.stop);  // nothing comes: it holds its place until it is dropped
      }
    });
  }
  // The pool is full and the holders are being dropped and coming back.
  ASSERT_TRUE(testing::WaitFor([&] { return holds.load() > 2 * kHolders; }, 10s)) << holds.load();
  int loggedIn = 0;
  std::string outcomes;
  for (int t = 0; t < kTries; ++t) {
    const auto tried = std::chrono::steady_clock::now();
    ConsoleClient real;
    bool in = real.Connect(velmora.Port());
    std::this_thread::sleep_for(kLoginAfterConnect);
    in = in && real.Login(velmora.Password(), 5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tried);
    loggedIn += in ? 1 : 0;
    outcomes += (outcomes.empty() ? "" : " ") + std::string(in ? "in:" : real.IsClosed() ? "closed:" : "unanswered:") +
                std::to_string(took.count());
    std::this_thread::sleep_until(tried + 1s);  // the console tries once a second
  }
  const int holdsDuring = holds.load();
  crowd.Stop();
  RecordProperty("logins", loggedIn);
  RecordProperty("tries_ms", outcomes);
  std::printf("%d of %d logins beside %d silent connections (%d holds): %s\n", loggedIn, kTries, kHolders,
              holdsDuring, outcomes.c_str());
  EXPECT_GE(loggedIn, 9) << outcomes;
  EXPECT_GT(holdsDuring, 4 * kHolders);
}

// Before a login nothing larger than a login is read: ten rounds of eight connections sending
// 16 MiB frames leave the service's resident memory within a few MiB of its idle figure.
TEST_F(ConsoleHardening, LargeFramesBeforeALoginCostNoMemory) {
  constexpr long kFewMiBKb = 4 * 1024;
  ASSERT_TRUE(velmora.Start());
  ASSERT_TRUE(LoggedIn());  // a first session, so that what any session costs once is counted idle
  std::this_thread::sleep_for(300ms);
  const long idle = testing::ResidentKb(velmora.Pid());
  ASSERT_GT(idle, 0);
  const Bytes payload(wire::kMaxFramePayload, 'x');
  for (int round = 0; round < 10; ++round) {
    std::vector<std::unique_ptr<wire::FramedSocket>> senders;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      senders.push_back(std::make_unique<wire::FramedSocket>());
      ASSERT_TRUE(senders.back()->Connect(velmora.Port(), "127.0.0.1"));
      threads.emplace_back([&payload, s = senders.back().get()] { s->SendFrame(payload, 2s); });
    }
    for (auto& t : threads) t.join();
    std::vector<uint8_t> answer;
    for (auto& s : senders) {
      EXPECT_FALSE(s->ReceiveFrame(answer, 2s));
      EXPECT_TRUE(s->IsClosed()) << "round " << round;  // closed by the service, unread
    }
  }
  std::this_thread::sleep_for(300ms);
  const long after = testing::ResidentKb(velmora.Pid());
  RecordProperty("rss_idle_kb", std::to_string(idle));
  RecordProperty("rss_after_kb", std::to_string(after));
  EXPECT_LT(after - idle, kFewMiBKb) << "idle " << idle << " kB, after " << after << " kB";
  EXPECT_TRUE(LoggedIn());
}

}  // namespace
}  // namespace velmora::link
