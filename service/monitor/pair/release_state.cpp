/*
 * Turns a ReleaseState into the little-endian bytes of Release.dat and back. The writer puts the
 * version first and then each field in a fixed order, and the reader reads them in that same
 * order. The reader refuses anything the writer could not have written.
 */
#include "service/monitor/pair/release_state.h"

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/ha/ha_records.h"

namespace velmora::pair {

namespace {

// Any other version read back is refused as damaged, so a change of layout needs a new number
// here.
constexpr uint32_t kReleaseVersion = 1;

}  // namespace

std::vector<uint8_t> WriteReleaseState(const ReleaseState& state) {
  persist::LeWriter w;
  w.WriteU32(kReleaseVersion);
  w.WriteI32(state.action);
  w.WriteU32(state.index);
  w.WriteU32(state.address);
  w.WriteU32(state.mask);
  w.WriteU8(state.held ? 1 : 0);
  return w.Take();
}

std::optional<ReleaseState> ReadReleaseState(std::span<const uint8_t> bytes) {
  persist::LeReader r(bytes);
  uint32_t version = 0;
  ReleaseState state;
  uint8_t held = 0;
  // The bytes must end exactly after the held byte: a file with extra bytes is refused just like
  // one cut short, and a held byte other than 0 or 1 is refused too.
  if (!r.ReadU32(version) || version != kReleaseVersion || !r.ReadI32(state.action) || !r.ReadU32(state.index) ||
      !r.ReadU32(state.address) || !r.ReadU32(state.mask) || !r.ReadU8(held) || !r.AtEnd() || held > 1) {
    return std::nullopt;
  }
  state.held = held == 1;
  const bool known = state.action == kNoReleaseAction || state.action == static_cast<int32_t>(ha::FAILOVER_DNS) ||
                     state.action == static_cast<int32_t>(ha::FAILOVER_ADD_IP) ||
                     state.action == static_cast<int32_t>(ha::FAILOVER_QUERY_IP);
  // A held address is accepted only with ha::FAILOVER_ADD_IP, the one procedure that adds an
  // address of its own.
  if (!known || (state.held && state.action != static_cast<int32_t>(ha::FAILOVER_ADD_IP))) return std::nullopt;
  return state;
}

}  // namespace velmora::pair
