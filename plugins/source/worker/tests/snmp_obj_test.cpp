// SNMPObj against a scripted agent on loopback: a small router MIB for the ordinary answers, and
// the replies of faulty or hostile agents, none of which may yield an address or hang the worker.

#include "plugins/source/worker/snmp_obj.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "plugins/source/settings/tests/record_bytes.h"
#include "plugins/source/worker/tests/detection.h"
#include "testsupport/snmp_agent/fake_snmp_agent.h"

namespace velmora::source {
namespace {

using testing::Detection;
using testing::SnmpRecord;
using velmora::testing::FakeSnmpAgent;
using velmora::testing::SnmpBinding;
using velmora::testing::SnmpOid;
using velmora::testing::SnmpReply;
using velmora::testing::SnmpRequest;

// The scalar ifNumber. In mode 1 the worker asks for it first, and it bounds the walk: with the
// fixture's value of 3 the walk stops after three rows, so the failure cases below expect 1 + 3
// requests.
const SnmpOid kIfNumber{1, 3, 6, 1, 2, 1, 2, 1, 0};
// The column OIDs carry no row index. Child appends the ifIndex for interface columns, or the four
// address octets for the address table.
const SnmpOid kIfIndex{1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
const SnmpOid kIfDescr{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
const SnmpOid kIfPhysAddress{1, 3, 6, 1, 2, 1, 2, 2, 1, 6};
const SnmpOid kIpAdEntAddr{1, 3, 6, 1, 2, 1, 4, 20, 1, 1};
const SnmpOid kIpAdEntIfIndex{1, 3, 6, 1, 2, 1, 4, 20, 1, 2};

// The community the fake agent's requests are checked against. At puts it into every record.
constexpr const char* kCommunity = "s3cret";

// base is taken by value, so the shared constants stay as they are. For example, Child(kIfIndex,
// {7}) is kIfIndex followed by 7.
SnmpOid Child(SnmpOid base, std::initializer_list<uint32_t> tail) {
  base.insert(base.end(), tail);
  return base;
}

// A router's MIB-II objects, answered in SNMP order; a GET of a missing object and a GETNEXT past
// the end get noSuchName.
class RouterMib {
 public:
  // Replaces any binding already at the same OID. Tests use this to change ifNumber or to damage a
  // row after ServeMib, because the handler reads objects_ on every request.
  void Set(const SnmpBinding& binding) {
    std::lock_guard lock(mutex_);
    objects_[binding.oid] = binding;
  }
  // lo and Dialer1 get an empty MAC, so their physical address is a zero-length value. That is why
  // an empty MAC setting must name nothing.
  void AddInterface(uint32_t ifIndex, const std::string& description, std::vector<uint8_t> mac) {
    Set(SnmpBinding::Integer(Child(kIfIndex, {ifIndex}), ifIndex));
    Set(SnmpBinding::OctetString(Child(kIfDescr, {ifIndex}), description));
    Set(SnmpBinding{Child(kIfPhysAddress, {ifIndex}), 0x04, std::move(mac)});
  }
  void AddAddress(uint32_t ifIndex, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    Set(SnmpBinding::IpAddress(Child(kIpAdEntAddr, {a, b, c, d}), a, b, c, d));
    Set(SnmpBinding::Integer(Child(kIpAdEntIfIndex, {a, b, c, d}), ifIndex));
  }

  // A GET (0xA0) looks up the exact OID. Every other PDU type is answered as GETNEXT, through
  // upper_bound, which gives the first OID strictly after the asked one. On the first object that
  // has no answer, the whole reply becomes noSuchName, with every asked OID bound to Null and
  // errorIndex counted from 1. For example, if the second of two objects misses, errorIndex is 2.
  SnmpReply Answer(const SnmpRequest& request) const {
    std::lock_guard lock(mutex_);
    std::vector<SnmpBinding> bindings;
    for (size_t i = 0; i < request.objects.size(); ++i) {
      const SnmpOid& asked = request.objects[i];
      const auto found = request.pduType == 0xA0 ? objects_.find(asked) : objects_.upper_bound(asked);
      if (found == objects_.end()) {
        SnmpReply reply = SnmpReply::With({});
        for (const SnmpOid& oid : request.objects) reply.bindings.push_back(SnmpBinding::Null(oid));
        reply.errorStatus = 2;  // noSuchName
        reply.errorIndex = static_cast<int64_t>(i + 1);
        return reply;
      }
      bindings.push_back(found->second);
    }
    return SnmpReply::With(std::move(bindings));
  }

 private:
  // mutable so the const Answer can lock it. The lock guards objects_ between Set in the test body
  // and Answer in the agent's handler.
  mutable std::mutex mutex_;
  std::map<SnmpOid, SnmpBinding> objects_;
};

// Fields are destroyed in reverse order, so the agent, whose handlers capture this and read mib,
// stops before mib goes away.
class SnmpObjTest : public ::testing::Test {
 protected:
  // The interface indexes 1, 2 and 7 leave gaps, so a position in the walk is not an ifIndex. The
  // source is created with 100 ms waits and one retry per request, and with a row limit of 16. The
  // silent-agent and endless-table tests count on exactly these values.
  void SetUp() override {
    // lo, the LAN card, and the dial-up link that holds the public address.
    mib.Set(SnmpBinding::Integer(kIfNumber, 3));
    mib.AddInterface(1, "lo", {});
    mib.AddInterface(2, "eth0", {0x02, 0x00, 0x00, 0x5E, 0x00, 0x01});
    mib.AddInterface(7, "Dialer1", {});
    mib.AddAddress(2, 10, 9, 0, 1);
    mib.AddAddress(1, 127, 0, 0, 1);
    mib.AddAddress(7, 203, 0, 113, 66);
    // Short waits: the hostile cases end by time-out.
    ASSERT_EQ(com::CreateComObject<SNMPObj>(plugins::IIPSource::kIid, source.PutVoid(),
                                            snmp::AgentOptions{std::chrono::milliseconds(100), 1},
                                            QueryLimits{16, std::chrono::seconds(5)}),
              com::S_OK);
  }

  // Each test installs its handler before any detection. The record's agent text comes from this
  // running agent.
  void Serve(FakeSnmpAgent::Handler handler) { ASSERT_TRUE(agent.Start(std::move(handler))); }
  // Requests are routed to mib.Answer on every call, so mib.Set after ServeMib still changes later
  // answers.
  void ServeMib() {
    Serve([this](const SnmpRequest& request) { return mib.Answer(request); });
  }

  // The record is taken by value, so a designated-initializer temporary can be completed with the
  // agent address and community. Tests that leave these fields empty build the record without At.
  SnmpRecord At(SnmpRecord record) const {
    record.agent = agent.address();
    record.community = kCommunity;
    return record;
  }

  Detection Detect() { return testing::Detect(*source.Get()); }
  // Hands the record's settings bytes to the source first, then runs one detection. Detect reuses
  // whatever settings the source already holds.
  Detection DetectWith(const SnmpRecord& record) { return testing::DetectWith(*source.Get(), record.Bytes()); }

  RouterMib mib;
  FakeSnmpAgent agent;
  com::ComPtr<plugins::IIPSource> source;
};

// Mode 0 with request 0 sends a single SNMPv1 GET for the OID, and the reply's IpAddress value
// becomes the answer.
TEST_F(SnmpObjTest, ModeZeroGetsTheObjectWithTheCommunity) {
  ServeMib();
  const Detection d = DetectWith(At({.oid = ".1.3.6.1.2.1.4.20.1.1.203.0.113.66", .mode = 0, .request = 0}));
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "203.0.113.66");
  const auto requests = agent.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].pduType, 0xA0);
  EXPECT_EQ(requests[0].community, kCommunity);
  EXPECT_EQ(requests[0].version, 0) << "SNMPv1";
}

// GETNEXT from the bare column lands on the first row in key order, which is 10.9.0.1.
TEST_F(SnmpObjTest, ModeZeroWithGetNextTakesTheFollowingObject) {
  ServeMib();
  const Detection d = DetectWith(At({.oid = ".1.3.6.1.2.1.4.20.1.1", .mode = 0, .request = 1}));
  EXPECT_EQ(d.address, "10.9.0.1") << "the first address of the table";
  ASSERT_EQ(agent.Requests().size(), 1u);
  EXPECT_EQ(agent.Requests()[0].pduType, 0xA1);
}

struct FailureCase {
  const char* name;
  SnmpRecord record;
  // A count of 0 means the settings are refused before any datagram goes out.
  size_t requests;  // how many requests the failure takes
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SnmpObjFailures : public SnmpObjTest, public ::testing::WithParamInterface<FailureCase> {};

// Every case must fail, leave the address empty and send exactly the expected number of requests.
// An extra request would mean the worker went on after it should have stopped.
TEST_P(SnmpObjFailures, FindNoAddress) {
  ServeMib();
  const Detection d = DetectWith(At(GetParam().record));
  EXPECT_EQ(d.result, com::E_FAIL) << d.address;
  EXPECT_EQ(d.address, "");
  EXPECT_EQ(agent.Requests().size(), GetParam().requests);
}

// For loopback_interface, the 4 is made of the ifNumber GET, one interface row, and two GETNEXT
// steps of the address table. The second of those steps reaches 127.0.0.1. For lower_case_mac, the
// MAC is compared with upper-case hex only, so the whole table is walked without a match.
INSTANTIATE_TEST_SUITE_P(
    Table, SnmpObjFailures,
    ::testing::Values(
        FailureCase{"value_is_an_integer", {.oid = ".1.3.6.1.2.1.2.1.0", .mode = 0}, 1},
        FailureCase{"missing_object", {.oid = ".1.3.6.1.2.1.4.20.1.1.192.0.2.1", .mode = 0}, 1},
        FailureCase{"loopback_address", {.oid = ".1.3.6.1.2.1.4.20.1.1.127.0.0.1", .mode = 0}, 1},
        FailureCase{"oid_that_does_not_convert", {.oid = ".1.3.six.1", .mode = 0}, 0},
        FailureCase{"unknown_request", {.oid = ".1.3.6.1.2.1.4.20.1.1", .mode = 0, .request = 2}, 0},
        FailureCase{"unknown_mode", {.oid = ".1.3.6.1.2.1.4.20.1.1", .mode = 2}, 0},
        FailureCase{"unknown_selector", {.mode = 1, .selector = 4, .entryNumber = 1}, 0},
        FailureCase{"no_entry_number", {.mode = 1, .selector = 1, .entryNumber = 0}, 0},
        // ifNumber, then every row of the interface table without a match.
        FailureCase{"no_such_description", {.description = "Dialer2", .mode = 1, .selector = 3}, 4},
        FailureCase{"lower_case_mac", {.mac = "0200005e0001", .mode = 1, .selector = 2}, 4},
        // The loopback interface's address is found, and refused.
        FailureCase{"loopback_interface", {.mode = 1, .selector = 1, .entryNumber = 1}, 4}),
    [](const auto& tc) { return tc.param.name; });

// Position 3 is the third row of the walk, ifIndex 7 (Dialer1). The MAC is eth0's physical address
// in upper-case hex with no separators.
TEST_F(SnmpObjTest, ModeOneFindsTheInterfaceByPositionMacAndDescription) {
  ServeMib();
  EXPECT_EQ(DetectWith(At({.mode = 1, .selector = 1, .entryNumber = 3})).address, "203.0.113.66");
  EXPECT_EQ(DetectWith(At({.mac = "0200005E0001", .mode = 1, .selector = 2})).address, "10.9.0.1");
  EXPECT_EQ(DetectWith(At({.description = "eth0", .mode = 1, .selector = 3})).address, "10.9.0.1");
}

TEST_F(SnmpObjTest, TheDefaultSettingsLookForDialer1) {
  ServeMib();
  // The record gives the agent but no description: the worker keeps its own.
  const Detection d = DetectWith(At({.mode = 1, .selector = 3}));
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "203.0.113.66");
}

// Only a request whose first object is the bare ifIndex column is counted. The failed first step
// does not advance, so the worker asks from the column again. That repeat is the second counted
// request, and it yields lo at position 2. eth0 follows at position 3.
TEST_F(SnmpObjTest, AFailedRowRequestStillCountsAsAPosition) {
  std::atomic<int> tableRequests{0};
  Serve([&](const SnmpRequest& request) {
    if (request.pduType == 0xA1 && request.objects[0] == kIfIndex && ++tableRequests == 1) {
      SnmpReply reply = mib.Answer(request);
      reply.errorStatus = 5;  // genErr, for the first row only
      reply.errorIndex = 1;
      return reply;
    }
    return mib.Answer(request);
  });
  // The first request of the walk fails, so position 3 is the second row of the table (eth0),
  // not the third (Dialer1).
  EXPECT_EQ(DetectWith(At({.mode = 1, .selector = 1, .entryNumber = 3})).address, "10.9.0.1");
  EXPECT_EQ(tableRequests, 2);
}

// before is taken on each pass because the agent keeps every request across detections. Each bad
// count must stop the query after its one GET.
TEST_F(SnmpObjTest, AnInterfaceCountThatIsNoPositiveIntegerEndsTheQuery) {
  ServeMib();
  for (const SnmpBinding& count : {SnmpBinding::OctetString(kIfNumber, "3"), SnmpBinding::Integer(kIfNumber, 0),
                                   SnmpBinding::Integer(kIfNumber, -5)}) {
    mib.Set(count);
    const size_t before = agent.Requests().size();
    EXPECT_EQ(DetectWith(At({.description = "Dialer1", .mode = 1, .selector = 3})).result, com::E_FAIL);
    EXPECT_EQ(agent.Requests().size() - before, 1u) << "no walk follows";
  }
}

// The walk ends when a GETNEXT answer leaves the ifIndex column. After ifIndex.7 the next key in
// the map lies in ifDescr, so the fourth row request is the last.
TEST_F(SnmpObjTest, TheInterfaceWalkEndsWithTheInterfaceTable) {
  mib.Set(SnmpBinding::Integer(kIfNumber, 1000));  // more than there are
  ServeMib();
  EXPECT_EQ(DetectWith(At({.description = "ppp9", .mode = 1, .selector = 3})).result, com::E_FAIL);
  EXPECT_EQ(agent.Requests().size(), 1u + 4u) << "three rows and the step out of the table";
}

// Every GETNEXT answer is a child of the asked OID, so the walk always advances and stays in the
// column. Only the fixture's row limit of 16 ends it.
TEST_F(SnmpObjTest, AnEndlessInterfaceTableStopsAtTheRowLimit) {
  Serve([](const SnmpRequest& request) {
    if (request.pduType == 0xA0) return SnmpReply::With({SnmpBinding::Integer(request.objects[0], 1000000)});
    std::vector<SnmpBinding> row;
    for (const SnmpOid& oid : request.objects) row.push_back(SnmpBinding::Integer(Child(oid, {1}), 1));
    return SnmpReply::With(std::move(row));
  });
  EXPECT_EQ(DetectWith(At({.description = "Dialer1", .mode = 1, .selector = 3})).result, com::E_FAIL);
  EXPECT_EQ(agent.Requests().size(), 1u + 16u);
}

// The replies echo the asked OIDs, so the first GETNEXT makes no progress. The query stops after
// the ifNumber GET and that one step.
TEST_F(SnmpObjTest, AWalkThatDoesNotAdvanceEndsAtOnce) {
  Serve([&](const SnmpRequest& request) {
    if (request.pduType == 0xA0) return mib.Answer(request);
    std::vector<SnmpBinding> row;
    for (const SnmpOid& oid : request.objects) row.push_back(SnmpBinding::Integer(oid, 1));
    return SnmpReply::With(std::move(row));
  });
  EXPECT_EQ(DetectWith(At({.description = "Dialer1", .mode = 1, .selector = 3})).result, com::E_FAIL);
  EXPECT_EQ(agent.Requests().size(), 2u);
}

TEST_F(SnmpObjTest, AnAddressRowOfTheWrongTypeEndsTheSearch) {
  // The dial-up link's address row comes last; the row before it is damaged.
  mib.Set(SnmpBinding::OctetString(Child(kIpAdEntAddr, {127, 0, 0, 1}), "127.0.0.1"));
  ServeMib();
  EXPECT_EQ(DetectWith(At({.description = "Dialer1", .mode = 1, .selector = 3})).result, com::E_FAIL);
  EXPECT_EQ(agent.Requests().back().objects[0], Child(kIpAdEntAddr, {10, 9, 0, 1})) << "no request after it";
}

// Dialer9 is counted in ifNumber and appears in the walk, but no address row carries ifIndex 9.
TEST_F(SnmpObjTest, AnInterfaceWithoutAnAddressRowFindsNothing) {
  mib.AddInterface(9, "Dialer9", {});
  mib.Set(SnmpBinding::Integer(kIfNumber, 4));
  ServeMib();
  EXPECT_EQ(DetectWith(At({.description = "Dialer9", .mode = 1, .selector = 3})).result, com::E_FAIL);
}

TEST_F(SnmpObjTest, AZeroAddressIsNotReported) {
  mib.AddAddress(9, 0, 0, 0, 0);
  mib.AddInterface(9, "Dialer9", {});
  mib.Set(SnmpBinding::Integer(kIfNumber, 4));
  ServeMib();
  EXPECT_EQ(DetectWith(At({.description = "Dialer9", .mode = 1, .selector = 3})).result, com::E_FAIL);
  EXPECT_EQ(DetectWith(At({.oid = ".1.3.6.1.2.1.4.20.1.1.0.0.0.0", .mode = 0})).result, com::E_FAIL);
}

// With the fixture's single retry, the ifNumber request goes out twice and nothing follows it.
TEST_F(SnmpObjTest, ASilentAgentFailsTheDetection) {
  Serve([](const SnmpRequest&) { return SnmpReply::Silence(); });
  EXPECT_EQ(DetectWith(At({.description = "Dialer1", .mode = 1, .selector = 3})).result, com::E_FAIL);
  EXPECT_EQ(agent.DatagramCount(), 2u) << "the interface count, tried twice";
}

// The first record has no community, so no datagram is sent. The second has no agent text and
// takes the first record's agent, and its community completes the session.
TEST_F(SnmpObjTest, TheSessionOpensOnceAgentAndCommunityAreKnown) {
  ServeMib();
  SnmpRecord agentOnly{.mode = 1, .selector = 3};
  agentOnly.agent = agent.address();
  EXPECT_EQ(DetectWith(agentOnly).result, com::E_FAIL);
  EXPECT_EQ(agent.DatagramCount(), 0u) << "no session without a community";

  // The second record's empty agent text keeps the first one's.
  const Detection d = DetectWith({.community = kCommunity, .mode = 1, .selector = 3});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "203.0.113.66");
}

// A later record naming another agent does not move the open session. InitData drops the session,
// and then a detection without a record fails. The next record opens the session on the other
// agent.
TEST_F(SnmpObjTest, TheSessionStaysWithItsAgentUntilInitData) {
  ServeMib();
  FakeSnmpAgent other;
  ASSERT_TRUE(other.Start([this](const SnmpRequest& request) { return mib.Answer(request); }));
  const SnmpRecord mode0{.oid = ".1.3.6.1.2.1.4.20.1.1", .mode = 0, .request = 1};
  ASSERT_EQ(DetectWith(At(mode0)).result, com::S_OK);

  SnmpRecord moved = At(mode0);
  moved.agent = other.address();
  ASSERT_EQ(DetectWith(moved).result, com::S_OK);
  EXPECT_EQ(agent.Requests().size(), 2u) << "the first agent is still asked";
  EXPECT_EQ(other.Requests().size(), 0u);

  ASSERT_EQ(source->InitData(), com::S_OK);
  EXPECT_EQ(Detect().result, com::E_FAIL) << "no session after InitData";
  ASSERT_EQ(DetectWith(moved).result, com::S_OK);
  EXPECT_EQ(other.Requests().size(), 1u);
}

// A port that is not a number makes the agent text fail to parse, so no datagram is sent.
TEST_F(SnmpObjTest, AnAgentAddressThatDoesNotParseOpensNoSession) {
  ServeMib();
  SnmpRecord record = At({.oid = ".1.3.6.1.2.1.4.20.1.1", .mode = 0, .request = 1});
  record.agent = "127.0.0.1:port";
  EXPECT_EQ(DetectWith(record).result, com::E_FAIL);
  EXPECT_EQ(agent.DatagramCount(), 0u);
}

// A record cut short by one byte and a plain integer variant are both accepted with S_OK, but
// neither changes the settings. The next detection still uses mode 0 with GETNEXT.
TEST_F(SnmpObjTest, OnlyAWholeSettingsRecordChangesTheSettings) {
  ServeMib();
  ASSERT_EQ(DetectWith(At({.oid = ".1.3.6.1.2.1.4.20.1.1", .mode = 0, .request = 1})).address, "10.9.0.1");
  auto cut = At({.description = "eth0", .mode = 1, .selector = 3}).Bytes();
  cut.pop_back();
  EXPECT_EQ(source->SetData(plugins::SettingsToVariant(cut)), com::S_OK);
  EXPECT_EQ(source->SetData(com::Variant::I4(1)), com::S_OK);
  EXPECT_EQ(Detect().address, "10.9.0.1");
  EXPECT_EQ(agent.Requests().back().pduType, 0xA1) << "still mode 0 with GETNEXT";
}

// The id 3 matches the SNMP worker's plug-in id in the module's component list. GetErrorMessage
// must clear text that is already present. A null DoEntryPoint argument gives E_POINTER.
TEST_F(SnmpObjTest, AnswersItsIdAndAnEmptyErrorText) {
  int32_t id = 0;
  EXPECT_EQ(source->GetID(&id), com::S_OK);
  EXPECT_EQ(id, 3);
  std::string text = "left over";
  EXPECT_EQ(source->GetErrorMessage(&text), com::S_OK);
  EXPECT_EQ(text, "");
  EXPECT_EQ(source->DoEntryPoint(nullptr), com::E_POINTER);
  com::ComPtr<ISNMPObj> own;
  EXPECT_EQ(source.As(own), com::S_OK) << "the default interface";
}

}  // namespace
}  // namespace velmora::source
