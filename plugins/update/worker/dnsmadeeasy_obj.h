#pragma once
// DnsMadeEasy (plug-in id 12): record ids, user and password in the query of a plain http URL
// built once from the record; no extra header. Each reply line is searched for the provider's
// result words.
//
// Record: DnsMadeEasySettings (plugins/update/settings/url_credentials_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kDnsMadeEasyUpdateHost = "cp.dnsmadeeasy.com";

// Line replies: the first result word, in table order, that occurs anywhere in a line (case
// counts) gives its status.
class DnsMadeEasyReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateDnsMadeEasyObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
