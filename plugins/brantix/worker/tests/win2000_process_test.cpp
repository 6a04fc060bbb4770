// End to end with the real velmora program under a temporary machine root, the Source and Brantix
// modules installed by velmora-setup, inside a network namespace of the test: the local-interface
// method finds the address of the namespace's interface, and RFC 2136 accounts publish it on
// Debian's named, which serves the namespace's DNS port. One account updates unsigned, one signs
// with the server's key and one signs with a wrong secret and is refused.
#include <gtest/gtest.h>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "plugins/brantix/settings/win2000_settings.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/source/settings/tests/record_bytes.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/service_settings.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/console/update_process.h"
#include "testsupport/named/named_server.h"
#include "testsupport/netns/network_namespace.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Records = std::vector<testing::NamedServer::ARecord>;

constexpr char kKeyName[] = "velmora-key.";
constexpr char kSecret[] = "dmVsbW9yYSB0ZXN0IGtleSBieXRlcywgMzIgbG9uZyE=";
constexpr uint32_t kLocalMethod = plugins::kSourceLocal;

records::DdnsAccountFields Win2000Account(const std::string& name, const brantix::Win2000Settings& settings) {
  records::DdnsAccountFields account = testing::WebPageAccount(plugins::kWin2000, name, "Windows 2000 DNS Server",
                                                               plugins::WriteSettingsRecord(settings));
  account.methodId = kLocalMethod;
  return account;
}

class Win2000Process : public testing::UpdateProcessTest {
 protected:
  void SetUp() override {
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    ASSERT_TRUE(ns.AddVethPair("wan0", "02:00:00:5e:10:01", "wan1", "02:00:00:5e:10:02")) << ns.error();
    for (const char* link : {"wan0", "wan1"}) ASSERT_TRUE(ns.SetLinkUp(link, true)) << ns.error();
    ASSERT_TRUE(ns.AddAddress("wan0", "203.0.113.50/24")) << ns.error();
    ASSERT_TRUE(
        named.Start({{"open.test", false, {"home IN A 192.0.2.1"}}, {"signed.test", true, {"home IN A 192.0.2.1"}}},
                    dns::TsigKey{kKeyName, kSecret, ""}, &ns))
        << named.error();
  }

  // Writes the local-interface method and the accounts, starts the program inside the namespace
  // and logs a console in from there.
  void StartInNamespace(const std::vector<records::DdnsAccountFields>& accounts) {
    engine::ServiceSettings folders;  // makes the data folders
    data_ = folders.GetDataFolder();
    records::IpDetectionMethodFields method;
    method.pluginId = kLocalMethod;
    method.interval = 86400;
    // The first address of wan0, named by its hardware address.
    method.settings =
        records::ByteString::FromBytes(source::testing::LocalRecord{.mode = 0, .primaryMac = "0200005E1001"}.Bytes());
    method.name = records::ByteString::FromText("Interface");
    engine::ListEncoder methods;
    methods.Append(engine::IpDetectionMethod(method));
    ASSERT_TRUE(persist::WriteFileAtomic(data_ + "ipdet.dat", std::move(methods).Finish()));
    engine::ListEncoder list;
    for (const auto& account : accounts) list.Append(engine::DdnsAccount(account));
    ASSERT_TRUE(persist::WriteFileAtomic(data_ + "ddns.dat", std::move(list).Finish()));

    velmora_.SetExecPrefix(ns.ExecPrefix());
    ASSERT_TRUE(velmora_.Start()) << velmora_.Log();
    bool connected = false;
    ASSERT_TRUE(ns.Run([&] { connected = console_.Connect(velmora_.Port()); })) << ns.error();
    ASSERT_TRUE(connected);
    ASSERT_TRUE(console_.Login(velmora_.Password()));
  }

  void RunLocalDetection() {
    persist::LeWriter id;
    id.WriteU32(kLocalMethod);
    ASSERT_TRUE(console_.Send(wire::MSG_IPDET_RUN, id.Take()));
  }

  testing::NetworkNamespace ns;
  testing::NamedServer named;
};

TEST_F(Win2000Process, TheInterfaceAddressIsPublishedOnTheNamespacesDnsServer) {
  ASSERT_NO_FATAL_FAILURE(Install({"Source.so", "Brantix.so"}, {SOURCE_COMPONENT_LIST, BRANTIX_COMPONENT_LIST}));
  const brantix::Win2000Settings open{"127.0.0.1", "home.open.test", 600, "", "", "", brantix::kWin2000SecurityOff};
  const brantix::Win2000Settings signedUpdate{"localhost", "home.signed.test",         300, kKeyName, kSecret,
                                              "",          brantix::kWin2000SecureOnly};
  brantix::Win2000Settings wrongSecret = signedUpdate;
  wrongSecret.recordName = "other.signed.test";
  wrongSecret.password = "d3Jvbmcgc2VjcmV0IGJ5dGVzLCAzMiBieXRlcyBsb25nIQ==";
  ASSERT_NO_FATAL_FAILURE(StartInNamespace(
      {Win2000Account("open", open), Win2000Account("signed", signedUpdate), Win2000Account("wrong", wrongSecret)}));

  ASSERT_NO_FATAL_FAILURE(RunLocalDetection());
  EXPECT_EQ(ReceiveStatuses(3), (std::vector<std::pair<uint32_t, uint32_t>>{
                                    {1, plugins::kStatusOk}, {2, plugins::kStatusOk}, {3, plugins::kStatusError}}));
  EXPECT_EQ(named.QueryA("home.open.test"), (Records{{"203.0.113.50", 600}}));
  EXPECT_EQ(named.QueryA("home.signed.test"), (Records{{"203.0.113.50", 300}}));
  EXPECT_EQ(named.QueryA("other.signed.test"), Records{});

  const std::string log = velmora_.Log();
  EXPECT_NE(log.find("\tInterface\tIP: 203.0.113.50\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: open\tUpdate status: OK!\tMessage: \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: signed\tUpdate status: OK!\tMessage: \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: wrong\tUpdate status: Error!\tMessage: Error (9016) trying to update the A "
                     "record for record domain name: other.signed.test (the server refused the signature (BADSIG: "
                     "wrong secret or algorithm))\r\n"),
            std::string::npos)
      << log;

  EXPECT_EQ(StopAndReadStatuses(),
            (std::vector<uint32_t>{plugins::kStatusOk, plugins::kStatusOk, plugins::kStatusError}));
}

}  // namespace
}  // namespace velmora
