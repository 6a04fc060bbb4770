#pragma once
// Which connection a full waiting pool drops to make room for a newcomer: never a session that
// has logged in or proven its key (those are not in the pool), never the newcomer, and never one
// whose login is being checked. Of the others it drops one from the address that holds the most
// places (the newcomer and the checks counted), the oldest of those; so a crowd from a few
// addresses drops its own connections first, and a crowd from many drops the oldest waiter.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::server {

struct PoolMember {
  std::string_view address;
  uint64_t order = 0;     // the accept's number: lower is older
  bool droppable = true;  // false for the newcomer and for a login being checked
};

// The index of the member to drop; nullopt when none may be dropped.
std::optional<size_t> PickPoolVictim(std::span<const PoolMember> members);

}  // namespace velmora::server
