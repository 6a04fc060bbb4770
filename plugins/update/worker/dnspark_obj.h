#pragma once
// DnsPark (plug-in id 10): several hosts per account, always over https, Basic credentials; the
// update URL and header are built once from the record. Each reply line is one result word.
//
// Record (texts as a u32 length and the bytes without a zero; a host list as a u32 count and
// its texts; flags u32, set only by 1):
//   host list, MX flag, MX priority, user, password

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kDnsParkUpdateHost = "control.dnspark.com";

// Line replies whose lines are compared whole, without regard to case, with the result words.
class DnsParkReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateDnsParkObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
