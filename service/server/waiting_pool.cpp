#include "service/server/waiting_pool.h"

#include <unordered_map>

namespace velmora::server {

std::optional<size_t> PickPoolVictim(std::span<const PoolMember> members) {
  std::unordered_map<std::string_view, size_t> held;
  for (const PoolMember& m : members) ++held[m.address];
  std::optional<size_t> victim;
  for (size_t i = 0; i < members.size(); ++i) {
    const PoolMember& m = members[i];
    if (!m.droppable) continue;
    if (!victim) {
      victim = i;
      continue;
    }
    const PoolMember& best = members[*victim];
    const size_t mine = held[m.address];
    const size_t theirs = held[best.address];
    if (mine > theirs || (mine == theirs && m.order < best.order)) victim = i;
  }
  return victim;
}

}  // namespace velmora::server
