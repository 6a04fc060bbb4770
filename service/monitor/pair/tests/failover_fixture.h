#pragma once
// The pair's role over a real engine with the interfaces of a fake machine (eth0, index 2, with
// 10.0.0.2/24 and the hardware address 02:00:00:00:00:0b; lo, index 1), a clock the test moves and
// a shutdown the test counts; and the same node started again over the same Data folder and
// machine, as after a kill.
#include <memory>

#include "platform/netif/fake_netif.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/protocol_message.h"
#include "service/monitor/pair/tests/pair_fixture.h"
#include "testsupport/ipv4.h"

namespace velmora::pair {

using testing::Ipv4;
using ha::MakeField;

// A message of the standby link.
inline wire::ProtocolMessage LinkMessage(uint16_t code, std::vector<uint8_t> data = {}) {
  return wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data));
}

inline std::vector<uint8_t> Triple(uint32_t a, uint32_t b, uint32_t c) {
  persist::LeWriter w;
  w.WriteU32(a);
  w.WriteU32(b);
  w.WriteU32(c);
  return w.Take();
}

inline const uint32_t kProduction = Ipv4("10.0.0.100");
inline const uint32_t kMask = Ipv4("255.255.255.0");

struct FailoverFixture : PairFixture {
  netif::FakeNetif interfaces;
  int64_t nowMs = 1'000'000;
  int shutdowns = 0;
  bool shutdownWorks = true;

  FailoverFixture()
      : PairFixture(PairContext{&interfaces,
                                [this] {
                                  ++shutdowns;
                                  return shutdownWorks;
                                },
                                [this] { return nowMs; }}) {
    interfaces.AddInterface(Eth0({2, 0, 0, 0, 0, 0x0b}));
    netif::Interface lo;
    lo.index = 1;
    lo.name = "lo";
    lo.loopback = true;
    lo.type = netif::iftype::kLoopback;
    interfaces.AddInterface(lo);
    interfaces.AddAddressRow({2, Ipv4("10.0.0.2"), 24});
  }

  void Standby(uint32_t procedure, uint32_t session, std::vector<ha::BoundCheck> checks = {},
               uint8_t updateAllDns = 0) {
    ha::StandbyFields f;
    f.interfaceMac = MakeField<64>("02000000000b");
    f.updateAllDns = updateAllDns;
    ha::MonitoredServer s;
    s.name = MakeField<128>("web");
    s.procedure = procedure;
    s.dnsAccount = MakeField<128>("home");
    s.address = kProduction;
    s.mask = kMask;
    s.boundChecks = std::move(checks);
    f.servers = {s};
    pair.Standby().SetFields(f);
    if (session) pair.Standby().SetServerConnection("web", session, true, 0, 0);
    settings.SetHaMode(HA_MODE_STANDBY);
  }

  void Active(uint8_t shutdownAtFailover = 0) {
    ha::ActiveFields f;
    f.interfaceMac = MakeField<64>("02000000000B");
    f.shutdownAtFailover = shutdownAtFailover;
    pair.Active().SetFields(f);
    settings.SetHaMode(HA_MODE_ACTIVE);
  }

  // The messages queued for the link (code and data), in order; other commands are dropped.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Sent() {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sent;
    for (const auto& job : Drain(ha)) {
      if (job.command == HA_CMD_SEND_LINK || job.command == HA_CMD_SEND_SESSIONS) {
        sent.push_back({job.message.Code(), {job.message.Data().begin(), job.message.Data().end()}});
      }
    }
    return sent;
  }

  void AddAccount(bool enabled) {
    ASSERT_TRUE(
        engine.AddListItem(records::ListType::kDdns, engine::Bytes(engine::Account(5, 1, "home", {}, enabled))));
    Drain(ddns);
  }
  bool AccountEnabled() { return engine.AccountUpdated(engine::kAllAccounts); }
};

// The node started again after it was killed: new settings, log, engine and role over the same
// Data folder and machine, loaded as the service loads them; the link commands of its start-up
// wait in `ha`.
struct RestartedNode {
  engine::ServiceSettings settings;
  engine::ServiceLog log{settings.GetLogFolder(), [this] { return settings.GetLogSizeLimit(); }};
  engine::IpCache ipCache{settings.GetDataFolder()};
  engine::ChangedLists listsChanged;
  engine::GuardedFlag ddnsRetry;
  engine::MonitorEngine engine{engine::EngineContext{settings, log, ipCache, listsChanged, ddnsRetry,
                                                     [] { return int64_t{1'700'000'000}; }, {}}};
  engine::RecordQueue<HaCommand> ha;
  PairRole pair;

  explicit RestartedNode(FailoverFixture& f) : pair(engine, PairContext{&f.interfaces, {}, [&f] { return f.nowMs; }}) {
    settings.Load();
    log.Open();
    pair.SetLinkQueue(&ha);
    engine.LoadAll();
    pair.Load();
  }
  std::vector<uint32_t> Commands() {
    std::vector<uint32_t> commands;
    for (const auto& job : engine::EngineFixture::Drain(ha)) commands.push_back(job.command);
    return commands;
  }
  bool AccountEnabled() { return engine.AccountUpdated(engine::kAllAccounts); }
};

}  // namespace velmora::pair
