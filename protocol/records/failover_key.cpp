/*
 * Computes a check's fail-over key by summing the target's stored bytes, with case and white space
 * folded away, then adding a per-list constant when the sum is nonzero.
 */
#include "protocol/records/failover_key.h"

namespace velmora::records {

namespace {

bool IsWhiteSpace(uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

// The byte's contribution as the signed 8-bit value it is stored as.
uint32_t Contribution(uint8_t byte) {
  if (IsWhiteSpace(byte)) return 0;
  // For example, 'a' (97) counts as 65, the same as 'A'.
  if (byte >= 'a' && byte <= 'z') return byte - uint32_t{'a' - 'A'};
  // Bytes from 128 up count as negative: 0xE9 adds 0xFFFFFFE9, which subtracts 23.
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

}  // namespace

uint32_t FailoverKeyAddend(ListType list) {
  switch (list) {
    case ListType::kFtp:
      return 1;
    case ListType::kIcmp:
      return 2;
    case ListType::kImap:
      return 3;
    case ListType::kPop3:
      return 4;
    case ListType::kSmtp:
      return 5;
    case ListType::kHttp:
      return 6;
    default:
      return 0;
  }
}

uint32_t FailoverKeyFor(const ByteString& target, ListType list) {
  uint32_t key = 0;
  for (const uint8_t byte : target.Bytes()) key += Contribution(byte);
  // Zero stays zero, so an unset, empty or all-white-space target gives key 0 for every list.
  if (key != 0) key += FailoverKeyAddend(list);
  return key;
}

}  // namespace velmora::records
