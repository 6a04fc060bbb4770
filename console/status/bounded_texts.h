#pragma once
// The texts of the service's item records as the console keeps them: up to the length their
// field allows (protocol/records/text_lengths.h). A longer text, which only a damaged or hostile
// service sends, is cut there and ends in the mark "…", so a row holds no more than a row's worth
// of text whatever the service sent, and shows that its text was cut. A dialog that stores such a
// text keeps its first characters and drops the mark.

#include <variant>

#include "protocol/records/byte_string.h"
#include "protocol/records/ddns_account_fields.h"
#include "protocol/records/greeting_check_fields.h"
#include "protocol/records/http_check_fields.h"
#include "protocol/records/icmp_check_fields.h"
#include "protocol/records/ip_detection_method_fields.h"
#include "protocol/records/notification_method_fields.h"

namespace velmora::tessaly {

inline constexpr char kCutMark[] = "\u2026";

// A text of at most `maxCharacters` characters stays as it is.
void BoundText(records::ByteString& text, int maxCharacters);

void BoundTexts(records::DdnsAccountFields& record);
void BoundTexts(records::IpDetectionMethodFields& record);
void BoundTexts(records::NotificationMethodFields& record);
void BoundTexts(records::IcmpCheckFields& record);
void BoundTexts(records::GreetingCheckFields& record);
void BoundTexts(records::HttpCheckFields& record);
// A record held as one of several kinds.
template <typename... Kinds>
void BoundTexts(std::variant<Kinds...>& record) {
  std::visit([](auto& kind) { BoundTexts(kind); }, record);
}

}  // namespace velmora::tessaly
