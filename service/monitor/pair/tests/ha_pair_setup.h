#pragma once
// What the two-namespace tests and the fail-over benchmark share: the pair's records, writing a
// node's settings under the machine root in force, and reading whether an interface holds the
// production address.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/netif/netif.h"
#include "platform/persist/atomic_file.h"
#include "service/engine/settings/service_settings.h"
#include "service/monitor/pair/link_key.h"
#include "protocol/ha/ha_records.h"
#include "testsupport/ipv4.h"
#include "testsupport/netns/network_namespace.h"

namespace velmora::pair {

inline constexpr const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
inline constexpr uint16_t kStandbyPort = 42556;
inline const uint32_t kProduction = testing::Ipv4("10.77.0.100");
inline const uint32_t kMask = testing::Ipv4("255.255.255.0");

// The standby watches "web-1" (veth 02:00:00:00:00:0b) and listens from the start.
inline ha::StandbyFields StandbyRecord(uint32_t procedure) {
  ha::StandbyFields f;
  f.listenAtStartup = 1;
  f.port = kStandbyPort;
  f.interfaceMac = ha::MakeField<64>("02000000000B");
  ha::MonitoredServer s;
  s.name = ha::MakeField<128>("web-1");
  s.dnsAccount = ha::MakeField<128>("home");
  s.procedure = procedure;
  s.address = kProduction;
  s.mask = kMask;
  f.servers = {s};
  return f;
}

// The active (veth 02:00:00:00:00:0a) connects to 10.77.0.2 from the start.
inline ha::ActiveFields ActiveRecord(const std::string& id) {
  ha::ActiveFields f;
  f.standbyAddress = testing::Ipv4("10.77.0.2");
  f.standbyPort = kStandbyPort;
  f.connectAtStartup = 1;
  f.computerId = ha::MakeField<128>(id);
  f.interfaceMac = ha::MakeField<64>("02000000000A");
  return f;
}

// Writes a node's mode, key and record under the machine root in force.
inline bool Configure(uint32_t mode, const std::string& key, const std::vector<uint8_t>& record, const char* file) {
  engine::ServiceSettings settings;
  settings.Load();
  settings.SetHaMode(mode);
  return settings.Save() && machine::EnsureFolder(machine::RegistryFolder(), 0755) &&
         persist::WriteFileAtomic(LinkKeyPath(), key, 0600) &&
         persist::WriteFileAtomic(settings.GetDataFolder() + file, record);
}

// Whether the interface holds the production address, read over netlink in its namespace.
inline bool HoldsProduction(testing::NetworkNamespace& ns, const std::string& interface) {
  const uint32_t index = ns.IndexOf(interface);
  bool found = false;
  ns.Run([&] {
    std::vector<netif::Address> addresses;
    if (!netif::SystemNetif().ListAddresses(addresses)) return;
    for (const auto& a : addresses) {
      if (a.index == index && a.address == kProduction && a.prefixLength == 24) found = true;
    }
  });
  return found;
}

}  // namespace velmora::pair
