/*
 * Recognises the requests whose changes are stored, and builds and reads the MSG_CHANGE_NOT_SAVED
 * answer. IsStoredChange adds the standby, active and password requests, and the add, modify and
 * remove codes of every family in kListFamilies, to what IsSettingChange accepts. The writer lays
 * out the request code as a u32, then the reason and a zero byte. The reader takes these back in
 * the same order and applies the same length cap.
 */
#include "protocol/wire/change_not_saved.h"

#include <algorithm>
#include <initializer_list>

#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::wire {

bool IsSettingChange(uint16_t requestCode) {
  for (const uint16_t setting : {MSG_SET_LOG_LIMIT, MSG_SET_VERSION_CHECK_DAYS, MSG_SET_FORCED_UPDATE_DAYS,
                                 MSG_SET_RETRY_LIMIT, MSG_SET_PROXY, MSG_SET_EVENT_MASK, MSG_SET_HA_MODE}) {
    if (requestCode == setting) return true;
  }
  return false;
}

bool IsStoredChange(uint16_t requestCode) {
  if (requestCode == MSG_SET_STANDBY || requestCode == MSG_SET_ACTIVE || requestCode == MSG_CHANGE_PASSWORD ||
      IsSettingChange(requestCode))
    return true;
  return std::any_of(kListFamilies.begin(), kListFamilies.end(), [&](const ListFamily& family) {
    return requestCode == family.add || requestCode == family.modify || requestCode == family.remove;
  });
}

ProtocolMessage ChangeNotSavedAnswer(uint16_t requestCode, std::string_view reason) {
  // The reason is cut to the cap first and then at its first zero byte, so "ab\0cd" sends "ab" and
  // a 600-byte reason sends its first 512 bytes.
  const std::string_view kept = reason.substr(0, std::min(reason.size(), kMaxChangeNotSavedReason));
  std::vector<uint8_t> data = U32Data(requestCode);
  data.insert(data.end(), kept.begin(), std::find(kept.begin(), kept.end(), '\0'));
  // The terminating zero is always added, so an empty reason still sends one zero byte after the
  // code.
  data.push_back(0);
  return ProtocolMessage(MSG_KIND_ANSWER, MSG_CHANGE_NOT_SAVED, std::move(data));
}

std::optional<ChangeNotSaved> ReadChangeNotSaved(const ProtocolMessage& message) {
  const auto request = ReadU32Data(message);
  // Request codes are 16-bit, so a larger u32 cannot name a request and the message is refused.
  if (!request || *request > UINT16_MAX) return std::nullopt;
  const auto text = message.Data().subspan(4);
  // The search is bounded by the cap. With no zero in the first 512 bytes, the reason is those 512
  // bytes; with no zero in shorter text, it is the rest of the data.
  const auto end = std::find(text.begin(), text.begin() + std::min(text.size(), kMaxChangeNotSavedReason), uint8_t{0});
  return ChangeNotSaved{static_cast<uint16_t>(*request), std::string(text.begin(), end)};
}

}  // namespace velmora::wire
