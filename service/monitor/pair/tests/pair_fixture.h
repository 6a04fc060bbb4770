#pragma once
// An engine fixture with the pair's role over it, whose link commands the test takes from a
// queue nothing else reads; and the production interface of a fake machine.
#include "platform/netif/netif.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

// An Ethernet interface "eth0" with index 2 that is up and passes traffic.
inline netif::Interface Eth0(const netif::HardwareAddress& hardware) {
  netif::Interface nic;
  nic.index = 2;
  nic.name = "eth0";
  nic.hardwareAddress.assign(hardware.begin(), hardware.end());
  nic.type = netif::iftype::kEthernet;
  nic.operStatus = netif::OperStatus::Operational;
  nic.adminUp = true;
  return nic;
}

struct PairFixture : engine::EngineFixture {
  engine::RecordQueue<HaCommand> ha;
  PairRole pair;

  explicit PairFixture(PairContext context = {}) : pair(engine, std::move(context)) { pair.SetLinkQueue(&ha); }
};

}  // namespace velmora::pair
