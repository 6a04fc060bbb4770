#pragma once
// DnsPark (plug-in id 10): several hosts per account, always over https, Basic credentials; the
// update URL and header are built once from the record. Each reply line is one result word.
//
// Record: DnsParkSettings (plugins/update/settings/basic_auth_settings.h).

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
