/*
 * Unit tests of StandbyData and ActiveData on their own, with no engine or link. They cover how
 * failures of one check are counted on each server it is bound to and compared with that server's
 * threshold, and how a taken-over server is skipped until a reset copy of it is written back. They
 * also cover how a connection report sets the session, and the address only for query-IP servers,
 * and how ActiveData's text getters and Reset behave.
 */
#include "service/monitor/pair/ha_data.h"

#include <gtest/gtest.h>

namespace velmora::pair {
namespace {

// Sets only the name, the bound checks and the session; every other field keeps its default.
ha::MonitoredServer Server(const std::string& name, std::vector<ha::BoundCheck> checks, uint32_t session = 0) {
  ha::MonitoredServer s;
  s.name = ha::MakeField<128>(name);
  s.boundChecks = std::move(checks);
  s.sessionId = session;
  return s;
}

TEST(StandbyDataTest, FailuresCountOnEveryVisitedServerUntilOneAsks) {
  StandbyData data;
  ha::StandbyFields f;
  f.servers = {Server("a", {{0, 7, 2, 135}}, 11), Server("b", {{0, 7, 1, 135}}, 12)};
  data.SetFields(f);
  // Threshold 1 on b asks at b's second counted failure; a's count grows along.
  EXPECT_FALSE(data.FindServerForCheck(7));
  // After two calls both counts are 2: a's 2 does not exceed its 2, but b's 2 exceeds its 1, so b
  // is returned with session 12.
  const auto second = data.FindServerForCheck(7);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "b");
  EXPECT_EQ(second->session, 12u);
  // a's third failure exceeds its threshold of 2: a answers first and b is not visited.
  const auto third = data.FindServerForCheck(7);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->name, "a");
  // The third call stopped at a, so b's count stays at the 2 of the second call.
  EXPECT_EQ(data.FindServer("b")->boundChecks[0].failureCount, 2u);
  EXPECT_FALSE(data.FindServerForCheck(8));  // bound nowhere
}

TEST(StandbyDataTest, TakenOverServerCountsNothingUntilFailback) {
  ha::StandbyFields f;
  ha::MonitoredServer s = Server("a", {{0, 7, 0, 135}});
  s.takenOver = 1;
  f.servers = {s};
  StandbyData data;
  data.SetFields(f);
  // The threshold is 0, yet nothing is returned, because a taken-over server counts no failures.
  EXPECT_FALSE(data.FindServerForCheck(7));
  // The returned server is copied, so the reset changes the stored server only once UpdateServer
  // writes the copy back.
  auto copy = *data.FindTakenOverServer();
  copy.ResetAfterFailback();
  EXPECT_TRUE(data.UpdateServer(copy));
  EXPECT_FALSE(data.FindTakenOverServer());
  EXPECT_TRUE(data.FindServerForCheck(7));
}

TEST(StandbyDataTest, ConnectionKeepsTheReportedAddressOnlyForQueryIp) {
  ha::StandbyFields f;
  ha::MonitoredServer add = Server("add", {});
  add.procedure = ha::FAILOVER_ADD_IP;
  add.address = 1;
  ha::MonitoredServer query = Server("query", {});
  query.procedure = ha::FAILOVER_QUERY_IP;
  f.servers = {add, query};
  StandbyData data;
  data.SetFields(f);
  // Write clears the dirty flag, so the flag seen next comes from SetServerConnection alone.
  data.Write();
  EXPECT_FALSE(data.IsDirty());
  EXPECT_TRUE(data.SetServerConnection("add", 5, true, 99, 98));
  EXPECT_TRUE(data.IsDirty());
  EXPECT_TRUE(data.SetServerConnection("query", 6, true, 99, 98));
  EXPECT_FALSE(data.SetServerConnection("Query", 6, true, 99, 98));  // names compare exactly
  EXPECT_EQ(data.FindServer("add")->address, 1u);
  EXPECT_EQ(data.FindServer("add")->sessionId, 5u);
  EXPECT_EQ(data.FindServer("query")->address, 99u);
  EXPECT_EQ(data.FindServer("query")->mask, 98u);
  EXPECT_EQ(data.GetServerSession("query"), 6u);
  // A name that no server has gives session 0.
  EXPECT_EQ(data.GetServerSession("none"), 0u);
}

TEST(ActiveDataTest, TextCopiesFailWhenEmptyAndTheIdKeepsItsZero) {
  ActiveData data;
  std::string text;
  EXPECT_FALSE(data.GetComputerId(text));
  EXPECT_FALSE(data.GetInterfaceMac(text));
  ha::ActiveFields fields;
  fields.computerId = ha::MakeField<128>("web-1");
  fields.interfaceMac = ha::MakeField<64>("020000000001");
  data.SetFields(fields);
  ASSERT_TRUE(data.GetComputerId(text));
  // The computer id is copied with its terminating zero, six characters, while the
  // hardware-address copy below carries none.
  EXPECT_EQ(text, std::string("web-1\0", 6));
  ASSERT_TRUE(data.GetInterfaceMac(text));
  EXPECT_EQ(text, "020000000001");
  EXPECT_TRUE(data.IsDirty());
  data.SetReleaseAction(1);
  // Reset puts the release action back to kNoReleaseAction and clears the dirty flag left by
  // SetFields.
  data.Reset();
  EXPECT_EQ(data.ReleaseAction(), kNoReleaseAction);
  EXPECT_FALSE(data.IsDirty());
}

}  // namespace
}  // namespace velmora::pair
