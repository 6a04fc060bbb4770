#pragma once
// Settings records of the Source library's address sources, put together byte by byte at their
// documented offsets, so that tests do not depend on the code they check.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/ipv4.h"

namespace velmora::source::testing {

inline void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void AppendLe32(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  PutLe(bytes, bytes.size() - 4, value, 4);
}

// The local-interface record: 80 fixed bytes, then the filter.
struct LocalRecord {
  uint16_t mode = 0;
  const char* address = "0.0.0.0";
  const char* mask = "0.0.0.0";
  uint8_t addIfMissing = 0;
  std::string primaryMac;  // written as it stands (up to the 32 bytes of its field)
  uint8_t useSecondary = 0;
  std::string secondaryMac;
  std::string filter;
  int32_t filterLength = -2;  // -2: the filter's own length

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(80, 0);
    PutLe(b, 0, mode, 2);
    const uint32_t a = velmora::testing::Ipv4(address), m = velmora::testing::Ipv4(mask);
    std::memcpy(&b[2], &a, 4);  // network byte order, as stored
    std::memcpy(&b[6], &m, 4);
    b[10] = addIfMissing;
    std::memcpy(&b[11], primaryMac.data(), std::min<size_t>(primaryMac.size(), 32));
    b[43] = useSecondary;
    std::memcpy(&b[44], secondaryMac.data(), std::min<size_t>(secondaryMac.size(), 32));
    PutLe(b, 76, static_cast<uint32_t>(filterLength == -2 ? static_cast<int32_t>(filter.size()) : filterLength), 4);
    b.insert(b.end(), filter.begin(), filter.end());
    return b;
  }
};

// The SNMP record: five length-prefixed texts without zeros, then four 32-bit integers.
struct SnmpRecord {
  std::string agent;
  std::string community;
  std::string oid;
  std::string mac;
  std::string description;
  uint32_t mode = 0;
  uint32_t request = 0;
  uint32_t selector = 0;
  int32_t entryNumber = 0;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    for (const std::string* text : {&agent, &community, &oid, &mac, &description}) {
      AppendLe32(b, static_cast<uint32_t>(text->size()));
      b.insert(b.end(), text->begin(), text->end());
    }
    for (const uint32_t value : {mode, request, selector, static_cast<uint32_t>(entryNumber)}) AppendLe32(b, value);
    return b;
  }
};

}  // namespace velmora::source::testing
