/*
 * Converts between Qt strings and the UTF-8 bytes of a record. Only RecordText cuts, and the edit
 * helpers just wrap the two conversions.
 */
#include "plugins/view_common/face_text.h"

#include <QLineEdit>
#include <QString>

namespace velmora::view_common {

std::string RecordText(const QString& text, size_t maxBytes) {
  std::string bytes = text.toStdString();
  if (bytes.size() <= maxBytes) return bytes;
  // bytes[cut] is in range because the size exceeds maxBytes. Example: "abcé" is 61 62 63 C3 A9,
  // and with maxBytes 4 bytes[4]=A9 is a continuation byte, so cut becomes 3 and "abc" is kept.
  size_t cut = maxBytes;
  // Back up over continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80) --cut;
  bytes.resize(cut);
  return bytes;
}

QString FaceText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string EditText(const QLineEdit* edit, size_t maxBytes) { return RecordText(edit->text(), maxBytes); }

void SetEditText(QLineEdit* edit, std::string_view text) { edit->setText(FaceText(text)); }

}  // namespace velmora::view_common
