#pragma once
// Sitelutions (plug-in id 7): record ids, user and password in the query, an optional TTL; one
// reply line per record id. The worker is an IdListObj.
//
// Record (texts as a u32 length counting a terminating zero and the bytes with the zero; an id
// list as a u32 count and its texts; flags u32, set only by 1):
//   id list, user, password, TTL, https flag

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kSitelutionsUpdateHost = "www.sitelutions.com";

// Per-host replies, one line per record id, classified by the line's first word.
class SitelutionsReplyParser {
 public:
  int16_t Parse(std::string_view body, const std::vector<std::string>& ids, std::string& errorText) const;
};

com::HRESULT CreateSitelutionsObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
