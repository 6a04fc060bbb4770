// The real velmora program opens OpenSSL and net-snmp when something first needs them, not at
// its start: a service that nobody has logged into has neither mapped, and a console's login
// (whose password check derives a key) opens OpenSSL's crypto library alone.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/process_status.h"
#include "testsupport/temp_root.h"

namespace velmora::program {
namespace {

bool HasLibrary(int pid, const std::string& prefix) {
  for (const std::string& name : testing::MappedFileNames(pid)) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

TEST(LibraryOpening, OpenSslWaitsForTheFirstLoginWhichOpensOnlyItsCryptoLibrary) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  // The installation's first start hashes its console password into Conf.dat; the start after it
  // has nothing to hash.
  ASSERT_TRUE(velmora.Start());
  ASSERT_EQ(velmora.Stop(), 0);
  ASSERT_TRUE(velmora.Start());
  const int pid = velmora.Pid();
  ASSERT_TRUE(HasLibrary(pid, "libc.so"));  // the maps are read
  for (const char* library : {"libcrypto.so", "libssl.so", "libnetsnmp.so"}) {
    EXPECT_FALSE(HasLibrary(pid, library)) << library << " is mapped at the start";
  }

  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login(velmora.Password()));
  EXPECT_TRUE(HasLibrary(pid, "libcrypto.so"));
  EXPECT_FALSE(HasLibrary(pid, "libssl.so"));
  EXPECT_FALSE(HasLibrary(pid, "libnetsnmp.so"));
}

}  // namespace
}  // namespace velmora::program
