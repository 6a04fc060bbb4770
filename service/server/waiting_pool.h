#pragma once
// Which connection a full waiting pool drops to make room for a newcomer: never a session that
// has logged in or proven its key (those are not in the pool), and never one whose login is being
// checked. A connection that has begun its handshake (sent a well-formed start of it) is never
// dropped for a newcomer that has not: of the others that have not begun, one goes; when there are
// none, a newcomer that has not begun goes itself, and one that has begun takes the place of
// another that has. Among the candidates it drops one from the address whose connections were
// dropped most lately, then from the address that holds the most places (the newcomer and the
// checks counted), the oldest of those; so a crowd that keeps coming back after its drops loses
// its places before a console whose login is on its way, a crowd from a few addresses drops its
// own connections first, a crowd of fresh addresses drops the oldest waiter, and a crowd that
// sends nothing never drops a peer that is proving itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::server {

struct PoolMember {
  std::string_view address;
  uint64_t order = 0;     // the accept's number: lower is older
  bool droppable = true;  // false for a login being checked
  bool begun = false;     // it has sent a well-formed start of its handshake
  bool newcomer = false;  // the connection the room is made for
  uint32_t dropped = 0;   // connections of its address dropped lately
};

// The index of the member to drop; nullopt when none may be dropped.
std::optional<size_t> PickPoolVictim(std::span<const PoolMember> members);

}  // namespace velmora::server
