#pragma once
// ChangeIP (plug-in id 4): the update URL and the Basic credentials header are built once from
// the record; the reply's <ResultText> element tells the outcome.
//
// Record: ChangeIPSettings (plugins/update/settings/basic_auth_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kChangeIPUpdateHost = "nic.changeip.com";

// The text between "<ResultText>" and "</ResultText>", compared whole without regard to case
// with the known results; a known one is reported in the table's own letters.
class ChangeIPReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateChangeIPObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
