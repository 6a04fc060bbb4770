// Dynamic updates against Debian's named, started by the test on a free port of the loopback
// interface with one zone open to updates from loopback and one that takes signed updates only.
#include "platform/dns/dns_update.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>


#include "platform/dns/ldns_include.h"
#include "testsupport/named/named_server.h"

namespace velmora::dns {
namespace {

using namespace std::chrono_literals;
using Records = std::vector<testing::NamedServer::ARecord>;

// The same key is given to named when it starts, so signed.test accepts updates signed with it and
// no other.
constexpr char kSecret[] = "dmXgcJ7dHIW0GTL0RBcswEWsqHDtknpvCgKgeD6iUeK=";
const TsigKey kKey{"velmora-key.", kSecret, ""};

// Turns dotted text into the network byte order that ARecord::address holds; text that inet_pton
// rejects leaves 0.
uint32_t Address(const char* dotted) {
  in_addr in{};
  inet_pton(AF_INET, dotted, &in);
  return in.s_addr;
}

// Each test gets a freshly started named. Its open.test zone starts with two addresses for www
// plus a mail record, and its signed.test zone takes signed updates only.
class DnsUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each zone is given as its name, whether it needs signed updates, and its records. A failed
    // start stops the test with named's own error text.
    ASSERT_TRUE(named.Start({{"open.test", false, {"www IN A 192.0.2.1", "www IN A 192.0.2.2", "mail IN A 192.0.2.9"}},
                             {"signed.test", true, {"www IN A 192.0.2.1"}}},
                            kKey))
        << named.error();
  }

  testing::NamedServer named;
};

TEST_F(DnsUpdate, AnUnsignedUpdateReplacesTheWholeAddressSet) {
  // www starts with two A records, so finding only the new one afterwards shows the whole set was
  // deleted before the add.
  const Status status = ReplaceARecord(named.server(), {"www.open.test", Address("203.0.113.7"), 3600}, nullptr);
  ASSERT_TRUE(status.ok()) << status.code << " " << status.text;
  EXPECT_EQ(named.QueryA("www.open.test"), (Records{{"203.0.113.7", 3600}}));
  // mail's record is unchanged, so the deletion touched only the updated name.
  EXPECT_EQ(named.QueryA("mail.open.test"), (Records{{"192.0.2.9", 300}})) << "other names stay as they were";
}

TEST_F(DnsUpdate, NewNamesAndTheZoneApexAreUpdatedAlike) {
  // These are a name not yet in the zone, the apex written with its final dot, and a name two
  // labels below the apex. Each must resolve to open.test through the SOA question before the
  // update.
  for (const char* name : {"new.open.test", "open.test.", "deep.er.open.test"}) {
    const Status status = ReplaceARecord(named.server(), {name, Address("203.0.113.8"), 60}, nullptr);
    EXPECT_TRUE(status.ok()) << name << ": " << status.code << " " << status.text;
    EXPECT_EQ(named.QueryA(name), (Records{{"203.0.113.8", 60}})) << name;
  }
}

TEST_F(DnsUpdate, ASignedUpdateIsAcceptedOnlyWithTheRightKey) {
  const ARecord record{"www.signed.test", Address("203.0.113.9"), 300};
  // The failing attempts come before the right key so that the check below can show none of them
  // changed the record.
  Status status = ReplaceARecord(named.server(), record, nullptr);
  EXPECT_EQ(status.code, kResponseCodeBase + LDNS_RCODE_REFUSED) << status.text;
  EXPECT_EQ(status.text, "the server refused the update (REFUSED)");

  const TsigKey wrongSecret{kKey.name, "d3Axwpebl1BqhmX4MSE2cMIfPFFjXxXoiCTcksNuc04vZP==", ""};
  status = ReplaceARecord(named.server(), record, &wrongSecret);
  EXPECT_EQ(status.code, 9016);
  EXPECT_EQ(status.text, "the server refused the signature (BADSIG: wrong secret or algorithm)");

  const TsigKey otherAlgorithm{kKey.name, kSecret, "hmac-sha512"};
  // The name and secret are right, but another algorithm is answered with the same code as an
  // unknown key.
  EXPECT_EQ(ReplaceARecord(named.server(), record, &otherAlgorithm).code, 9017) << "a key is its name and algorithm";

  const TsigKey unknownKey{"stranger.", kSecret, ""};
  status = ReplaceARecord(named.server(), record, &unknownKey);
  EXPECT_EQ(status.code, 9017);
  EXPECT_EQ(status.text, "the server does not know the key (BADKEY)");
  EXPECT_EQ(named.QueryA("www.signed.test"), (Records{{"192.0.2.1", 300}})) << "nothing changed yet";

  status = ReplaceARecord(named.server(), record, &kKey);
  ASSERT_TRUE(status.ok()) << status.code << " " << status.text;
  EXPECT_EQ(named.QueryA("www.signed.test"), (Records{{"203.0.113.9", 300}}));
}

TEST_F(DnsUpdate, ANameOutsideTheServersZonesIsRefused) {
  // No zone holds this name, so the zone question fails and no update is sent; the text names the
  // zone lookup, not the update.
  const Status status = ReplaceARecord(named.server(), {"www.elsewhere.test", Address("203.0.113.7"), 300}, nullptr);
  EXPECT_EQ(status.code, kResponseCodeBase + LDNS_RCODE_REFUSED);
  EXPECT_EQ(status.text, "the server refused to name the zone of www.elsewhere.test (REFUSED)");
}

}  // namespace
}  // namespace velmora::dns
