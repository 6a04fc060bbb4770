// The manager against a scripted agent on loopback: well-formed answers, and the replies a faulty
// or hostile agent gives. None of them may hang the caller or pass for a good answer.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/snmp/snmp_client.h"
#include "testsupport/snmp_agent/fake_snmp_agent.h"

namespace velmora::snmp {
namespace {

using velmora::testing::FakeSnmpAgent;
using velmora::testing::SnmpBinding;
using velmora::testing::SnmpReply;
using velmora::testing::SnmpRequest;

// Fixed OIDs for requests. kAddressOf10005 is kAddress extended by four sub-identifiers.
const Oid kIfNumber{1, 3, 6, 1, 2, 1, 2, 1, 0};
const Oid kAddress{1, 3, 6, 1, 2, 1, 4, 20, 1, 1};
const Oid kAddressOf10005{1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 5};

// Short waits: the hostile cases end by time-out.
constexpr AgentOptions kQuick{std::chrono::milliseconds(100), 1};

// Appends a 1, giving an OID that sorts strictly after its input: {1,3} becomes {1,3,1}.
Oid Next(Oid oid) {
  oid.push_back(1);
  return oid;
}

// Each test starts a scripted agent with its own handler and points clients at that agent's
// address.
class HostileAgent : public ::testing::Test {
 protected:
  void Serve(FakeSnmpAgent::Handler handler) { ASSERT_TRUE(agent.Start(std::move(handler))); }
  // Builds a fresh Agent on every call, using kQuick unless other options are passed.
  Agent Client(AgentOptions options = kQuick) const { return Agent(agent.address(), "s3cret", options); }

  FakeSnmpAgent agent;
};

// Checks the reply's decoding and also what went out on the wire: version 0 for SNMPv1, the
// community unchanged, GET as 0xA0, and the asked object.
TEST_F(HostileAgent, GetsAnIpAddressWithVersionOneAndTheCommunity) {
  Serve([](const SnmpRequest& request) {
    return SnmpReply::With({SnmpBinding::IpAddress(request.objects[0], 10, 0, 0, 5)});
  });
  Response response;
  ASSERT_EQ(Client().Get({kAddressOf10005}, response), Status::Ok);
  ASSERT_EQ(response.bindings.size(), 1u);
  EXPECT_EQ(response.bindings[0].oid, kAddressOf10005);
  uint32_t address = 0;
  ASSERT_TRUE(response.bindings[0].value.AsIpv4(address));
  EXPECT_EQ(address, 0x0500000Au);  // 10.0.0.5 in network byte order

  // The agent records each decoded request, so the test can inspect exactly what the client sent.
  const auto requests = agent.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].version, 0) << "SNMPv1";
  EXPECT_EQ(requests[0].community, "s3cret");
  EXPECT_EQ(requests[0].pduType, 0xA0);
  EXPECT_EQ(requests[0].objects, (std::vector<Oid>{kAddressOf10005}));
}

// One GET for four objects, each answered with a different value kind, to check that the matching
// Value field is filled.
TEST_F(HostileAgent, ReadsEveryValueKind) {
  Serve([](const SnmpRequest& request) {
    return SnmpReply::With({SnmpBinding::Integer(request.objects[0], -7),
                            SnmpBinding::OctetString(request.objects[1], std::string("eth\0x", 5)),
                            SnmpBinding{request.objects[2], 0x41, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
                            SnmpBinding{request.objects[3], 0x06, {0x2B, 0x06, 0x01}}});
  });
  Response response;
  ASSERT_EQ(Client().Get({{1, 1}, {1, 2}, {1, 3}, {1, 4}}, response), Status::Ok);
  EXPECT_EQ(response.bindings[0].value.type, asn::kInteger);
  EXPECT_EQ(response.bindings[0].value.integer, -7);
  EXPECT_EQ(response.bindings[1].value.bytes, (std::vector<uint8_t>{'e', 't', 'h', 0, 'x'}));
  EXPECT_EQ(response.bindings[2].value.type, asn::kCounter32);
  EXPECT_EQ(response.bindings[2].value.integer, 0xFFFFFFFF);
  EXPECT_EQ(response.bindings[3].value.oid, (Oid{1, 3, 6, 1}));
  uint32_t address = 0;
  EXPECT_FALSE(response.bindings[0].value.AsIpv4(address)) << "an integer is no address";
}

// AsIpv4 needs both the IpAddress type and exactly four bytes. The expected number is the bytes
// copied unchanged and read on a little-endian host.
TEST(Value, AnIpAddressIsFourBytes) {
  uint32_t address = 0;
  EXPECT_TRUE((Value{asn::kIpAddress, 0, {192, 0, 2, 1}, {}}).AsIpv4(address));
  EXPECT_EQ(address, 0x010200C0u);
  EXPECT_FALSE((Value{asn::kIpAddress, 0, {192, 0, 2}, {}}).AsIpv4(address));
  EXPECT_FALSE((Value{asn::kIpAddress, 0, {192, 0, 2, 1, 7}, {}}).AsIpv4(address));
  EXPECT_FALSE((Value{asn::kOctetString, 0, {192, 0, 2, 1}, {}}).AsIpv4(address));
}

// For 3, 5 and 16 bytes, either the request or AsIpv4 may fail, but no address may come out.
TEST_F(HostileAgent, AnIpAddressOfAnotherLengthGivesNoAddress) {
  // Atomic because the handler reads it while the test body changes it between requests.
  std::atomic<size_t> length{3};
  Serve([&](const SnmpRequest& request) {
    return SnmpReply::With({SnmpBinding{request.objects[0], 0x40, std::vector<uint8_t>(length, 10)}});
  });
  for (const size_t bytes : {3, 5, 16}) {
    length = bytes;
    Response response;
    uint32_t address = 0;
    const bool gotAddress = Client().Get({kAddressOf10005}, response) == Status::Ok &&
                            response.bindings[0].value.AsIpv4(address);
    EXPECT_FALSE(gotAddress) << bytes << " bytes";
  }
}

// The single binding repeats the asked OID, which a GETNEXT would refuse as BadAnswer. Because the
// error status is checked first, the result is AgentError.
TEST_F(HostileAgent, AnErrorStatusFailsTheRequest) {
  Serve([](const SnmpRequest& request) {
    SnmpReply reply = SnmpReply::With({SnmpBinding::Null(request.objects[0])});
    reply.errorStatus = 2;  // noSuchName
    reply.errorIndex = 1;
    return reply;
  });
  Response response;
  EXPECT_EQ(Client().GetNext({kAddress}, response), Status::AgentError);
  EXPECT_EQ(response.errorStatus, 2);
  EXPECT_EQ(response.errorIndex, 1);
}

struct BadAnswerCase {
  const char* name;
  int pduType;  // 0xA0 GET, 0xA1 GETNEXT
  std::function<SnmpReply(const SnmpRequest&)> reply;
};

// Combines the hostile-agent fixture with a table of reply scripts.
class BadAnswers : public HostileAgent, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(BadAnswers, AreRefused) {
  Serve(GetParam().reply);
  Response response;
  const Agent client = Client();
  // Every case asks for kAddress and the OID right after it.
  const std::vector<Oid> objects{kAddress, Next(kAddress)};
  const Status status = GetParam().pduType == 0xA0 ? client.Get(objects, response) : client.GetNext(objects, response);
  EXPECT_EQ(status, Status::BadAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadAnswers,
    ::testing::Values(
        BadAnswerCase{"GetNextThatStandsStill", 0xA1,
                      [](const SnmpRequest& r) {
                        // The first binding equals the asked object, so this GETNEXT did not move.
                        return SnmpReply::With({SnmpBinding::Integer(r.objects[0], 1),
                                                SnmpBinding::Integer(Next(r.objects[1]), 1)});
                      }},
        BadAnswerCase{"GetNextThatGoesBack", 0xA1,
                      [](const SnmpRequest& r) {
                        // {1,3} is a prefix of kAddress and so sorts before it, moving backwards.
                        return SnmpReply::With({SnmpBinding::Integer(Oid{1, 3}, 1),
                                                SnmpBinding::Integer(Next(r.objects[1]), 1)});
                      }},
        BadAnswerCase{"GetForOtherObjects", 0xA0,
                      [](const SnmpRequest& r) {
                        // The first binding lies after the asked OID, which a GET refuses even
                        // though a GETNEXT would accept it.
                        return SnmpReply::With({SnmpBinding::Integer(Next(r.objects[0]), 1),
                                                SnmpBinding::Integer(r.objects[1], 1)});
                      }},
        BadAnswerCase{"TooFewBindings", 0xA0,
                      [](const SnmpRequest& r) { return SnmpReply::With({SnmpBinding::Integer(r.objects[0], 1)}); }},
        BadAnswerCase{"TooManyBindings", 0xA0,
                      [](const SnmpRequest& r) {
                        // Three bindings for two objects; the third is refused as soon as it is
                        // reached.
                        return SnmpReply::With({SnmpBinding::Integer(r.objects[0], 1),
                                                SnmpBinding::Integer(r.objects[1], 1),
                                                SnmpBinding::Integer(Next(r.objects[1]), 1)});
                      }}),
    [](const ::testing::TestParamInfo<BadAnswerCase>& param) { return std::string(param.param.name); });

struct NoAnswerCase {
  const char* name;
  std::function<SnmpReply(const SnmpRequest&)> reply;
};

class NoAnswers : public HostileAgent, public ::testing::WithParamInterface<NoAnswerCase> {};

// kQuick allows one retry, and none of these replies is accepted. The client waits out both tries,
// so the agent sees two datagrams.
TEST_P(NoAnswers, EndWithTheTimeOut) {
  Serve(GetParam().reply);
  Response response;
  EXPECT_EQ(Client().Get({kIfNumber}, response), Status::NoAnswer);
  EXPECT_EQ(agent.DatagramCount(), 2u) << "the request and its one retry";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoAnswers,
    ::testing::Values(NoAnswerCase{"Silence", [](const SnmpRequest&) { return SnmpReply::Silence(); }},
                      NoAnswerCase{"Garbage",
                                   [](const SnmpRequest&) {
                                     // A malformed datagram; the client has to keep waiting rather
                                     // than accept it.
                                     return SnmpReply::Raw({0x30, 0x82, 0xFF, 0xFF, 0x02, 0x01, 0x00, 0x04});
                                   }},
                      NoAnswerCase{"NotBer", [](const SnmpRequest&) { return SnmpReply::Raw({'h', 'e', 'l', 'l', 'o'}); }},
                      NoAnswerCase{"AnotherRequestsAnswer",
                                   [](const SnmpRequest& r) {
                                     SnmpReply reply = SnmpReply::With({SnmpBinding::Integer(r.objects[0], 3)});
                                     // The right shape with the wrong request id must not be taken
                                     // as this request's answer.
                                     reply.requestId = r.requestId + 1;
                                     return reply;
                                   }}),
    [](const ::testing::TestParamInfo<NoAnswerCase>& param) { return std::string(param.param.name); });

// Default options are 1000 ms per try and 3 retries, which gives 4 datagrams and about four
// seconds. The 3900 ms bound leaves room for timer slack.
TEST_F(HostileAgent, BySettingsEachTryWaitsOneSecondAndThreeMoreFollow) {
  Serve([](const SnmpRequest&) { return SnmpReply::Silence(); });
  Response response;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Client(AgentOptions{}).Get({kIfNumber}, response), Status::NoAnswer);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(agent.DatagramCount(), 4u);
  EXPECT_GE(waited, std::chrono::milliseconds(3900)) << "four tries of one second";
}

// The only binding repeats the asked column, so the first GETNEXT fails the advance check. The
// walk ends before step is ever called.
TEST_F(HostileAgent, AWalkOverAnAgentThatStandsStillEndsAtOnce) {
  Serve([](const SnmpRequest& r) { return SnmpReply::With({SnmpBinding::Integer(r.objects[0], 1)}); });
  size_t rows = 0;
  EXPECT_EQ(Walk(Client(), {kAddress}, [&](size_t, const std::vector<VarBind>*) { return ++rows, true; }),
            WalkEnd::BadAnswer);
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(agent.Requests().size(), 1u);
}

// Each answer goes one level deeper, so the table never ends and only the limit of 25 stops the
// walk.
TEST_F(HostileAgent, AWalkOverAnEndlessTableStopsAtItsRequestLimit) {
  Serve([](const SnmpRequest& r) { return SnmpReply::With({SnmpBinding::Integer(Next(r.objects[0]), 1)}); });
  size_t rows = 0;
  // row && ++rows counts successful rows and would stop the walk on a failed one.
  EXPECT_EQ(Walk(Client(), {kAddress}, [&](size_t, const std::vector<VarBind>* row) { return row && ++rows; },
                 WalkLimits{25, std::chrono::seconds(30)}),
            WalkEnd::RequestLimit);
  EXPECT_EQ(rows, 25u);
  EXPECT_EQ(agent.Requests().size(), 25u);
  // The first request is kAddress itself, and each of the next 24 adds one sub-identifier.
  EXPECT_EQ(agent.Requests().back().objects[0].size(), kAddress.size() + 24) << "each request moved on";
}

TEST_F(HostileAgent, AWalkOverASilentAgentEndsAtItsDeadline) {
  Serve([](const SnmpRequest&) { return SnmpReply::Silence(); });
  size_t failed = 0;
  // Each failed request takes about 50 ms with no retries. A 300 ms deadline allows roughly six,
  // and the 3 to 8 range leaves room for scheduling.
  const WalkEnd end = Walk(Client(AgentOptions{std::chrono::milliseconds(50), 0}), {kAddress},
                           [&](size_t, const std::vector<VarBind>* row) { return !row && ++failed; },
                           WalkLimits{100000, std::chrono::milliseconds(300)});
  EXPECT_EQ(end, WalkEnd::Deadline);
  EXPECT_GE(failed, 3u);
  EXPECT_LE(failed, 8u);
}

TEST_F(HostileAgent, AWalkCountsFailedRequestsAndRetriesTheSameRow) {
  std::atomic<int> calls{0};
  Serve([&](const SnmpRequest& r) {
    // Only the second call gets error status 5. The others answer one level past the asked column.
    if (++calls == 2) {  // the second request fails
      SnmpReply reply = SnmpReply::With({SnmpBinding::Null(r.objects[0])});
      reply.errorStatus = 5;
      reply.errorIndex = 1;
      return reply;
    }
    // The value is the running call count, so rows 1 and 3 carry 1 and 3.
    return SnmpReply::With({SnmpBinding::Integer(Next(r.objects[0]), calls)});
  });
  std::vector<std::pair<size_t, int64_t>> seen;  // request number, value (-1: failed)
  const WalkEnd end = Walk(Client(), {kAddress}, [&](size_t request, const std::vector<VarBind>* row) {
    seen.emplace_back(request, row ? (*row)[0].value.integer : -1);
    // Returning false after the third request ends the walk with Stopped.
    return request < 3;
  });
  EXPECT_EQ(end, WalkEnd::Stopped);
  EXPECT_EQ(seen, (std::vector<std::pair<size_t, int64_t>>{{1, 1}, {2, -1}, {3, 3}}));
  const auto requests = agent.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // The failed request did not move the columns, so request 3 repeats request 2's objects.
  EXPECT_EQ(requests[1].objects, requests[2].objects) << "after a failure the same row is asked again";
}

}  // namespace
}  // namespace velmora::snmp
