// The real velmora program opens OpenSSL and net-snmp only when something first needs them, not
// at its start: neither the installation's first start (which hashes its console password) nor a
// console's login and password change (each deriving a key) opens any of them, and a login
// leaves the service's resident memory where it was.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "protocol/wire/message_codes.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/process_status.h"
#include "testsupport/temp_root.h"

namespace velmora::program {
namespace {

using namespace std::chrono_literals;

// What a login may leave resident: a kept session thread's stack and its arena's first pages.
constexpr long kLoginWeightKb = 1024;

bool HasLibrary(int pid, const std::string& prefix) {
  for (const std::string& name : testing::MappedFileNames(pid)) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

void ExpectNoOpenSsl(int pid, const std::string& when) {
  ASSERT_TRUE(HasLibrary(pid, "libc.so"));  // the maps are read
  for (const char* library : {"libcrypto.so", "libssl.so", "libnetsnmp.so"}) {
    EXPECT_FALSE(HasLibrary(pid, library)) << library << " is mapped " << when;
  }
}

TEST(LibraryOpening, ALoginAndAPasswordChangeOpenNoLibraryAndLeaveNoWeight) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  // The installation's first start hashes its console password into Conf.dat.
  ASSERT_TRUE(velmora.Start());
  ExpectNoOpenSsl(velmora.Pid(), "after the first start");
  ASSERT_EQ(velmora.Stop(), 0);
  ASSERT_TRUE(velmora.Start());
  const int pid = velmora.Pid();
  ExpectNoOpenSsl(pid, "at the start");
  const long before = testing::ResidentKb(pid);
  ASSERT_GT(before, 0);

  {
    testing::ConsoleClient console;
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login(velmora.Password()));
    const std::string change = velmora.Password() + "\tn3w p4ssword";
    ASSERT_TRUE(console.Send(wire::MSG_CHANGE_PASSWORD, std::vector<uint8_t>(change.begin(), change.end())));
    ASSERT_TRUE(console.Expect(wire::MSG_KIND_DATA, wire::MSG_PASSWORD_CHANGED));
    ExpectNoOpenSsl(pid, "after a login and a password change");
  }
  testing::ConsoleClient again;  // the new password's hash verifies
  ASSERT_TRUE(again.Connect(velmora.Port()));
  ASSERT_TRUE(again.Login("n3w p4ssword"));
  again.Close();
  ExpectNoOpenSsl(pid, "after the second login");

  long after = 0;
  EXPECT_TRUE(testing::WaitFor(
      [&] {
        after = testing::ResidentKb(pid);
        return after <= before + kLoginWeightKb;
      },
      30s))
      << "resident " << before << " kB before the logins, " << after << " kB after";
}

}  // namespace
}  // namespace velmora::program
