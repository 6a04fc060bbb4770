#include "service/server/waiting_pool.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace velmora::server {

namespace {

// Of the members that are not the newcomer, may be dropped and have `begun` as given: the oldest
// of the address dropped most lately, then of the address that holds the most places.
std::optional<size_t> Oldest(std::span<const PoolMember> members, bool begun,
                             std::unordered_map<std::string_view, size_t>& held) {
  std::optional<size_t> victim;
  for (size_t i = 0; i < members.size(); ++i) {
    const PoolMember& m = members[i];
    if (m.newcomer || !m.droppable || m.begun != begun) continue;
    if (!victim) {
      victim = i;
      continue;
    }
    const PoolMember& best = members[*victim];
    const auto mine = std::make_tuple(m.dropped, held[m.address]);
    const auto theirs = std::make_tuple(best.dropped, held[best.address]);
    if (mine > theirs || (mine == theirs && m.order < best.order)) victim = i;
  }
  return victim;
}

}  // namespace

std::optional<size_t> PickPoolVictim(std::span<const PoolMember> members) {
  std::unordered_map<std::string_view, size_t> held;
  for (const PoolMember& m : members) ++held[m.address];
  if (const auto idle = Oldest(members, false, held)) return idle;
  const auto newcomer = std::find_if(members.begin(), members.end(), [](const PoolMember& m) { return m.newcomer; });
  if (newcomer != members.end() && !newcomer->begun) return static_cast<size_t>(newcomer - members.begin());
  if (newcomer == members.end()) return std::nullopt;
  return Oldest(members, true, held);
}

}  // namespace velmora::server
