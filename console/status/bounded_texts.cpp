#include "console/status/bounded_texts.h"

#include <QString>
#include <algorithm>
#include <string_view>

#include "protocol/records/text_lengths.h"

namespace velmora::tessaly {

void BoundText(records::ByteString& text, int maxCharacters) {
  const auto bytes = text.Bytes();
  const auto limit = static_cast<size_t>(maxCharacters);
  if (bytes.size() <= limit) return;  // not even one byte a character beyond the limit
  // A whole text of the field's length takes at most 4 bytes a character in UTF-8, and its zero:
  // no more is looked at.
  const size_t fieldBytes = 4 * limit + 1;
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), fieldBytes));
  const size_t zero = head.find('\0');
  const std::string_view characters = head.substr(0, zero);
  const bool whole = zero != std::string_view::npos || head.size() == bytes.size();
  const QString shown = QString::fromUtf8(characters.data(), static_cast<qsizetype>(characters.size()));
  if (whole && shown.size() <= maxCharacters) {
    if (bytes.size() <= fieldBytes) return;
    text = records::ByteString::FromText(characters);  // what followed the text's zero goes
    return;
  }
  text = records::ByteString::FromText((shown.left(maxCharacters) + QString::fromUtf8(kCutMark)).toStdString());
}

void BoundTexts(records::DdnsAccountFields& record) {
  BoundText(record.name, records::kMaxNameText);
  BoundText(record.accountType, records::kMaxNameText);
}

void BoundTexts(records::IpDetectionMethodFields& record) { BoundText(record.name, records::kMaxNameText); }

void BoundTexts(records::NotificationMethodFields& record) { BoundText(record.name, records::kMaxNameText); }

void BoundTexts(records::IcmpCheckFields& record) { BoundText(record.target, records::kMaxHostText); }

void BoundTexts(records::GreetingCheckFields& record) { BoundText(record.host, records::kMaxHostText); }

void BoundTexts(records::HttpCheckFields& record) {
  BoundText(record.url, records::kMaxUrlText);
  BoundText(record.user, records::kMaxUrlText);
  BoundText(record.password, records::kMaxUrlText);
}

}  // namespace velmora::tessaly
