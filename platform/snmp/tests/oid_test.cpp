/*
 * Checks the SNMP object-identifier helpers and the agent address parser through tables of cases.
 * ParseOid must fill its output only on success, and OidText must give the text back with a
 * leading dot. InSubtree must accept equal and longer identifiers under a prefix.
 * ParseAgentAddress must split an optional port from the host, with 161 when none is given. An
 * Agent must refuse to send when it is invalid or the request is empty.
 */
#include <gtest/gtest.h>

#include "platform/snmp/oid.h"
#include "platform/snmp/snmp_client.h"

namespace velmora::snmp {
namespace {

// ".1.1.1..." with `count` parts.
std::string Ones(int count) {
  // Builds the longest accepted identifier (128 parts) and one part too many for the limit cases
  // in the table.
  std::string text;
  for (int i = 0; i < count; ++i) text += ".1";
  return text;
}

struct OidCase {
  std::string text;
  bool parses;
  Oid oid;
};

class ParseOidCases : public ::testing::TestWithParam<OidCase> {};

TEST_P(ParseOidCases, Parses) {
  // The 42 is a marker: a failed parse must leave `out` exactly as it was.
  Oid out{42};
  EXPECT_EQ(ParseOid(GetParam().text, out), GetParam().parses);
  EXPECT_EQ(out, GetParam().parses ? GetParam().oid : Oid{42});
  if (GetParam().parses) {
    const std::string& text = GetParam().text;
    // OidText always writes a leading dot, so a case written without one, like
    // "1.3.6.1.2.1.2.1.0", is compared with a dot put in front.
    EXPECT_EQ(OidText(out), text[0] == '.' ? text : "." + text);
  }
}

// Parts must fit in 32 bits unsigned (4294967295 passes, 4294967296 fails). Empty parts, a
// trailing dot, names and signs are rejected.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOidCases,
    ::testing::Values(OidCase{".1.3.6.1.2.1.4.20.1.1", true, {1, 3, 6, 1, 2, 1, 4, 20, 1, 1}},
                      OidCase{"1.3.6.1.2.1.2.1.0", true, {1, 3, 6, 1, 2, 1, 2, 1, 0}},
                      OidCase{".1.3.4294967295", true, {1, 3, 4294967295u}},
                      OidCase{".1.3.4294967296", false, {}}, OidCase{"", false, {}}, OidCase{".", false, {}},
                      OidCase{".1..3", false, {}}, OidCase{".1.3.", false, {}}, OidCase{".1.3.x", false, {}},
                      OidCase{"sysDescr.0", false, {}}, OidCase{".1.-3", false, {}},
                      OidCase{Ones(128), true, Oid(128, 1)}, OidCase{Ones(129), false, {}}));

TEST(InSubtree, ComparesPrefixes) {
  EXPECT_TRUE(InSubtree({1, 3, 6}, {1, 3, 6}));
  EXPECT_TRUE(InSubtree({1, 3, 6}, {1, 3, 6, 1, 2}));
  EXPECT_FALSE(InSubtree({1, 3, 6}, {1, 3, 7}));
  // A shorter identifier is not inside a longer prefix, even when it begins the same way.
  EXPECT_FALSE(InSubtree({1, 3, 6}, {1, 3}));
}

struct AgentCase {
  std::string text;
  bool parses;
  std::string host;
  uint16_t port;
};

class AgentAddressCases : public ::testing::TestWithParam<AgentCase> {};

TEST_P(AgentAddressCases, Splits) {
  std::string host;
  uint16_t port = 0;
  // ASSERT rather than EXPECT, because host and port are only compared when parsing was meant to
  // succeed.
  ASSERT_EQ(ParseAgentAddress(GetParam().text, host, port), GetParam().parses);
  if (GetParam().parses) {
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(port, GetParam().port);
  }
}

// A port must be 1 to 65535 and all digits. Transport prefixes and blanks make the whole address
// invalid.
INSTANTIATE_TEST_SUITE_P(Table, AgentAddressCases,
                         ::testing::Values(AgentCase{"192.168.1.1", true, "192.168.1.1", 161},
                                           AgentCase{"router.example.net", true, "router.example.net", 161},
                                           AgentCase{"127.0.0.1:16100", true, "127.0.0.1", 16100},
                                           AgentCase{"", false, "", 0}, AgentCase{":161", false, "", 0},
                                           AgentCase{"10.0.0.1:", false, "", 0},
                                           AgentCase{"10.0.0.1:0", false, "", 0},
                                           AgentCase{"10.0.0.1:65536", false, "", 0},
                                           AgentCase{"10.0.0.1:16a", false, "", 0},
                                           AgentCase{"tcp:10.0.0.1", false, "", 0},  // no transports
                                           AgentCase{"unix:/run/agent", false, "", 0},
                                           AgentCase{"host name", false, "", 0}));

TEST(Agent, AnInvalidAgentSendsNothing) {
  const Agent agent("unix:/tmp/x", "public");
  EXPECT_FALSE(agent.valid());
  Response response;
  EXPECT_EQ(agent.Get({{1, 3, 6, 1, 2, 1, 1, 3, 0}}, response), Status::LocalError);
  const Agent valid("127.0.0.1:9", "public");
  // A valid agent still gives LocalError for an empty list of identifiers.
  EXPECT_EQ(valid.Get({}, response), Status::LocalError) << "an empty request";
  EXPECT_EQ(Walk(agent, {{1, 3, 6}}, [](size_t, const std::vector<VarBind>*) { return true; }), WalkEnd::LocalError);
}

}  // namespace
}  // namespace velmora::snmp
