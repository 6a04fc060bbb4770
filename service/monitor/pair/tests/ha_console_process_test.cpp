// The high-availability records through a real velmora's console: stored, read back, written to
// Activ.dat and Stdby.dat at stop, and read again after a restart.
#include <gtest/gtest.h>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "protocol/ha/ha_records.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/temp_root.h"

namespace velmora::pair {
namespace {

using wire::ProtocolMessage;
using Bytes = std::vector<uint8_t>;

// Copies a message's payload into a vector, so it can be compared byte for byte with the
// serialised records.
Bytes Data(const ProtocolMessage& m) { return Bytes(m.Data().begin(), m.Data().end()); }

TEST(HaConsoleProcess, RecordsAreStoredReadBackAndKeptAcrossARestart) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora(root);
  // On a failed start, the service's log is streamed into the failure message.
  ASSERT_TRUE(velmora.Start()) << velmora.Log();

  ha::StandbyFields standby;
  standby.port = 43001;
  standby.updateAllDns = 1;
  standby.interfaceMac = ha::MakeField<64>("020000000002");
  ha::MonitoredServer server;
  server.name = ha::MakeField<128>("web-1");
  server.procedure = ha::FAILOVER_ADD_IP;
  server.address = 0x6400000A;
  server.mask = 0x00FFFFFF;
  server.boundChecks = {{0, 0x1234, 2, 135}, {0, 0x99, 1, 142}};
  standby.servers = {server};
  // The records are serialised with the same writers the service uses, so each stored or read-back
  // copy must equal these bytes exactly.
  persist::LeWriter sw;
  ha::WriteStandby(sw, standby);
  const Bytes standbyBytes = sw.Take();
  ha::ActiveFields active;
  active.standbyAddress = 0x0200000A;
  active.computerId = ha::MakeField<128>("web-1");
  persist::LeWriter aw;
  ha::WriteActive(aw, active);
  const Bytes activeBytes = aw.Take();

  {
    // The client lives only in this block, so its connection is closed before the service is
    // stopped.
    testing::ConsoleClient c;
    ASSERT_TRUE(c.Connect(velmora.Port()) && c.Login(velmora.Password()));
    ASSERT_TRUE(c.Send(wire::MSG_SET_STANDBY, standbyBytes));
    // A set is answered with the record as stored, under the settings code. An echo equal to the
    // sent bytes shows that nothing was altered when it was stored.
    const auto stored = c.Expect(wire::MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS);
    ASSERT_TRUE(stored);
    EXPECT_EQ(Data(*stored), standbyBytes);
    ASSERT_TRUE(c.Send(wire::MSG_SET_ACTIVE, activeBytes));
    const auto storedActive = c.Expect(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_SETTINGS);
    ASSERT_TRUE(storedActive);
    EXPECT_EQ(Data(*storedActive), activeBytes);
  }
  // The files are read only once Stop has returned with exit code 0.
  ASSERT_EQ(velmora.Stop(), 0);
  EXPECT_EQ(persist::ReadFile(root.DataFolder() + "Stdby.dat"), standbyBytes);
  EXPECT_EQ(persist::ReadFile(root.DataFolder() + "Activ.dat"), activeBytes);

  // The second start runs over the same machine root, so the records below can only come from the
  // files written at the first stop.
  ASSERT_TRUE(velmora.Start()) << velmora.Log();
  testing::ConsoleClient c;
  ASSERT_TRUE(c.Connect(velmora.Port()) && c.Login(velmora.Password()));
  // A get carries no payload; the answer uses the same code as the answer to a set.
  ASSERT_TRUE(c.Send(wire::MSG_GET_STANDBY));
  const auto standbyAgain = c.Expect(wire::MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS);
  ASSERT_TRUE(standbyAgain);
  EXPECT_EQ(Data(*standbyAgain), standbyBytes);
  ASSERT_TRUE(c.Send(wire::MSG_GET_ACTIVE));
  const auto activeAgain = c.Expect(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_SETTINGS);
  ASSERT_TRUE(activeAgain);
  EXPECT_EQ(Data(*activeAgain), activeBytes);
}

}  // namespace
}  // namespace velmora::pair
