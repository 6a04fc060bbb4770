#pragma once
// Texts between a face's controls and a settings record. Records hold 8-bit texts (UTF-8 here)
// of at most 255 bytes; what a control shows is cut there when it is read, never in the middle
// of a character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QLineEdit;
class QString;

namespace velmora::view_common {

inline constexpr size_t kMaxRecordText = 255;

// A control's text as record bytes, at most `maxBytes` of them.
std::string RecordText(const QString& text, size_t maxBytes = kMaxRecordText);
QString FaceText(std::string_view text);

// An edit's text as record bytes, and the reverse.
std::string EditText(const QLineEdit* edit, size_t maxBytes = kMaxRecordText);
void SetEditText(QLineEdit* edit, std::string_view text);

}  // namespace velmora::view_common
