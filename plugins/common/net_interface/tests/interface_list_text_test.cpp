/*
 * Checks the list text and the type prefixes on hand-built rows, without reading any system table.
 */
#include <gtest/gtest.h>

#include "plugins/common/net_interface/interface_list_text.h"

namespace velmora::net_interface {
namespace {

using Bytes = std::vector<uint8_t>;

netif::Interface Row(uint32_t index, uint32_t type, const std::string& name, Bytes address) {
  netif::Interface row;
  row.index = index;
  row.type = type;
  // Name and description are the same, so each expected line shows the name.
  row.name = row.description = name;
  row.hardwareAddress = std::move(address);
  return row;
}

TEST(InterfaceListText, OneLinePerInterfaceInTableOrder) {
  // lo's six zero bytes give "00". wg0 and ppp0 have no address, and only a loopback row gets "00"
  // for that, so both of their lines end at the TAB.
  const std::vector<netif::Interface> rows{
      Row(1, netif::iftype::kLoopback, "lo", Bytes(6, 0)),
      Row(2, netif::iftype::kEthernet, "eth0", {0x52, 0x54, 0x00, 0x12, 0x34, 0x56}),
      Row(3, netif::iftype::kTunnel, "wg0", {}),
      Row(4, netif::iftype::kPpp, "ppp0", {}),
      Row(5, netif::iftype::kOther, "can0", Bytes(8, 0xAB)),
  };
  EXPECT_EQ(InterfaceListText(rows),
            "[LOOPBACK] lo\t00\n"
            "[ETHERNET] eth0\t525400123456\n"
            "wg0\t\n"
            "[PPP] ppp0\t\n"
            "[OTHER] can0\tABABABABABABABAB");
}

TEST(InterfaceListText, EveryPrefix) {
  const std::pair<uint32_t, const char*> prefixes[] = {
      {6, "[ETHERNET] "}, {9, "[TOKENRING] "}, {15, "[FDDI] "}, {23, "[PPP] "},
      {24, "[LOOPBACK] "}, {28, "[SLIP] "},    {1, "[OTHER] "},  {131, ""}, {71, ""}};
  for (const auto& [type, prefix] : prefixes) EXPECT_STREQ(InterfaceTypePrefix(type), prefix) << type;
  // An empty list gives the empty text, with no "\n".
  EXPECT_EQ(InterfaceListText({}), "");
}

}  // namespace
}  // namespace velmora::net_interface
