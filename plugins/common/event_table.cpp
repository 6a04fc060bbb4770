/*
 * Looks events up in kEventTable by a linear scan from its first row, and reads or sets single
 * bits of the ten-byte event mask.
 */
#include "plugins/common/event_table.h"

namespace velmora::plugins {

std::string_view EventName(uint16_t code) {
  for (const auto& row : kEventTable) {
    if (row.code == code) return row.name;
  }
  return {};
}

const EventTableRow* ShownEventRow(uint16_t code) {
  for (const auto& row : kEventTable) {
    if (row.shown && row.code == code) return &row;
  }
  return nullptr;
}

bool IsEventEnabled(const EventMaskBytes& mask, uint16_t code) {
  // Example: 0x303 tests bit 3 of mask byte 3. Codes 0x0A00 (byte 10) and 0x0108 (bit 8) fall
  // outside the mask, read as disabled and are never set.
  const unsigned byte = code >> 8;
  const unsigned bit = code & 0xFF;
  if (byte >= mask.size() || bit > 7) return false;
  return (mask[byte] >> bit) & 1;
}

void EnableEvent(EventMaskBytes& mask, uint16_t code, bool enabled) {
  const unsigned byte = code >> 8;
  const unsigned bit = code & 0xFF;
  if (byte >= mask.size() || bit > 7) return;
  if (enabled) {
    mask[byte] = static_cast<uint8_t>(mask[byte] | (1u << bit));
  } else {
    mask[byte] = static_cast<uint8_t>(mask[byte] & ~(1u << bit));
  }
}

}  // namespace velmora::plugins
