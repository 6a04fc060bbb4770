/*
 * Turns the standby's list of taken-over addresses into its state file's bytes and back; the
 * reader checks the version, the count and every entry, and gives either all entries or none.
 */
#include "service/monitor/pair/taken_over_addresses.h"

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/ha/ha_records.h"

namespace velmora::pair {

namespace {

constexpr uint32_t kTakenOverVersion = 1;
// The smallest entry: an empty name's length and the three values.
constexpr size_t kMinEntrySize = 4 + 3 * 4;

}  // namespace

std::vector<uint8_t> WriteTakenOverAddresses(const std::vector<TakenOverAddress>& entries) {
  persist::LeWriter w;
  w.WriteU32(kTakenOverVersion);
  // The count comes before the entries, so the reader knows how many to read.
  w.WriteU32(static_cast<uint32_t>(entries.size()));
  for (const auto& entry : entries) {
    w.WriteString(entry.server);
    w.WriteU32(entry.index);
    w.WriteU32(entry.address);
    w.WriteU32(entry.mask);
  }
  return w.Take();
}

std::optional<std::vector<TakenOverAddress>> ReadTakenOverAddresses(std::span<const uint8_t> bytes,
                                                                    size_t maxEntries) {
  persist::LeReader r(bytes);
  uint32_t version = 0;
  uint32_t count = 0;
  if (!r.ReadU32(version) || version != kTakenOverVersion || !r.ReadCount(count, kMinEntrySize) ||
      count > maxEntries) {
    return std::nullopt;
  }
  // The entries are made only after ReadCount has checked count against kMinEntrySize and count is
  // within maxEntries.
  std::vector<TakenOverAddress> entries(count);
  for (TakenOverAddress& entry : entries) {
    // A name may have at most one character fewer than ha::NameText has elements: 31 if it has 32.
    if (!r.ReadString(entry.server, std::tuple_size_v<ha::NameText> - 1) || !r.ReadU32(entry.index) ||
        !r.ReadU32(entry.address) || !r.ReadU32(entry.mask)) {
      return std::nullopt;
    }
  }
  if (!r.AtEnd()) return std::nullopt;
  return entries;
}

}  // namespace velmora::pair
