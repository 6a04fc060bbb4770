// The console server of a real velmora program against hostile and unlucky consoles: a damaged
// settings file, password changes and a crash, a console that stops reading, a crowd of
// connections that never log in, and a crowd of password guessers.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <random>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/password_hash.h"
#include "service/link/console/console_server.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/temp_root.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleClient;
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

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
  std::unique_ptr<ConsoleClient> LoggedIn(const std::string& password = "s3cret") {
    auto client = Connected();
    EXPECT_TRUE(client->Login(password));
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
  ASSERT_TRUE(velmora.Start("s3cret"));
  ASSERT_EQ(velmora.Stop(), 0);
  std::mt19937 random(11);
  Bytes noise(120);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + "Conf.dat", noise));

  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  for (const char* guess : {"", "s3cret", ""}) {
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
  ASSERT_TRUE(velmora.Start("s3cret"));
  auto c = LoggedIn();
  ASSERT_TRUE(c->Send(MSG_CHANGE_PASSWORD, Text(std::string("s3cret\tbad\0byte", 15))));
  EXPECT_EQ(c->Receive(), ProtocolMessage(MSG_KIND_ANSWER, MSG_LOGIN_FAILED));
  ASSERT_TRUE(c->Send(MSG_CHANGE_PASSWORD, Text("s3cret\tn3w")));
  EXPECT_EQ(c->Receive(), ProtocolMessage(MSG_KIND_DATA, MSG_PASSWORD_CHANGED));
  EXPECT_TRUE(engine::VerifyPassword(StoredConf().consolePassword, "n3w"));

  ASSERT_EQ(::kill(velmora.Pid(), SIGKILL), 0);
  velmora.Stop();
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  EXPECT_TRUE(LoggedIn("n3w"));
}

// One console stops reading while another asks for large answers that go to every console:
// the stalled session is closed at its cap (logged once) and the other is still served.
TEST_F(ConsoleHardening, AConsoleThatStopsReadingIsClosedAtItsCap) {
  ASSERT_TRUE(velmora.Start("s3cret"));
  auto stalled = LoggedIn();
  auto sender = LoggedIn();
  const Bytes name(1 << 20, 'n');
  const std::string closed = "closed: more than 8 MiB of answers waited";
  for (int i = 0; i < 40 && velmora.Log().find(closed) == std::string::npos; ++i) {
    ASSERT_TRUE(sender->Send(MSG_GET_TARGET_STATE, name));
    ASSERT_TRUE(sender->Expect(MSG_KIND_DATA, MSG_TARGET_STATE)) << i;
  }
  ASSERT_TRUE(LogShows(closed)) << velmora.Log();
  EXPECT_EQ(Occurrences(velmora.Log(), closed), 1u);
  EXPECT_TRUE(stalled->WaitClosed(10s));
  ASSERT_TRUE(sender->Send(MSG_GET_VERSION));
  EXPECT_TRUE(sender->Expect(MSG_KIND_DATA, MSG_VERSION));
}

// Connections that never log in get a few slots of their own and lose them at the login
// deadline; refusals are logged as a count, and a console logged in before keeps its session.
TEST_F(ConsoleHardening, ACrowdOfIdleConnectionsCannotHoldTheSessionSlots) {
  ASSERT_TRUE(velmora.Start("s3cret"));
  auto console = LoggedIn();
  std::vector<std::unique_ptr<FramedSocket>> crowd;
  for (int i = 0; i < 70; ++i) {
    crowd.push_back(std::make_unique<FramedSocket>());
    ASSERT_TRUE(crowd.back()->Connect(velmora.Port(), "127.0.0.1"));
  }
  // Refused connections are closed at once; the accepted ones wait for the deadline.
  std::vector<uint8_t> payload;
  ASSERT_TRUE(testing::WaitFor(
      [&] {
        int open = 0;
        for (auto& s : crowd) {
          s->ReceiveFrame(payload);
          open += s->IsClosed() ? 0 : 1;
        }
        return open == kMaxPendingLogins;
      },
      5s));
  EXPECT_EQ(Occurrences(velmora.Log(), "Console connections refused: "), 1u) << velmora.Log();
  ASSERT_TRUE(console->Send(MSG_GET_VERSION));
  EXPECT_TRUE(console->Expect(MSG_KIND_DATA, MSG_VERSION));

  // The waiting ones are dropped at the login deadline, well before the old 30 s.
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

// Guessers in parallel get their refusals later and later, are counted in the log once, and
// the right password still logs in afterwards.
TEST_F(ConsoleHardening, PasswordGuessingIsSlowedAndCounted) {
  ASSERT_TRUE(velmora.Start("s3cret"));
  std::atomic<int> refused{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> guessers;
  for (int g = 0; g < 8; ++g) {
    guessers.emplace_back([&, g] {
      for (int i = 0; !stop; ++i) {
        ConsoleClient c;
        if (!c.Connect(velmora.Port())) continue;
        if (!c.Send(MSG_LOGIN, Text("guess" + std::to_string(g) + "-" + std::to_string(i)))) continue;
        const auto answer = c.Receive(6s);
        if (answer && answer->Code() == MSG_LOGIN_FAILED) ++refused;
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

}  // namespace
}  // namespace velmora::link
