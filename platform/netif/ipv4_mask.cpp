/*
 * Converts between prefix lengths and network-order masks using shifts and bit counts, and formats
 * addresses with inet_ntop.
 */
#include "platform/netif/ipv4_mask.h"

#include <arpa/inet.h>

#include <bit>

namespace velmora::netif {

uint32_t PrefixToMask(uint8_t prefixLength) {
  // Zero is handled first because the general form would shift by 32, which is undefined for a
  // 32-bit value.
  if (prefixLength == 0) return 0;
  const uint32_t hostOrder = prefixLength >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefixLength)) - 1);
  return htonl(hostOrder);
}

bool MaskToPrefix(uint32_t mask, uint8_t& prefixLength) {
  const uint32_t hostOrder = ntohl(mask);
  const int ones = std::countl_one(hostOrder);
  if (ones + std::countr_zero(hostOrder) != 32) return false;
  prefixLength = static_cast<uint8_t>(ones);
  return true;
}

std::string AddressText(uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::string AddressText(uint32_t address, uint32_t mask) {
  uint8_t prefixLength = 0;
  return AddressText(address) + "/" +
         (MaskToPrefix(mask, prefixLength) ? std::to_string(prefixLength) : AddressText(mask));
}

}  // namespace velmora::netif
