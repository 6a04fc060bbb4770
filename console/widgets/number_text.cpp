#include "console/widgets/number_text.h"

namespace velmora::tessaly {

int32_t SignedNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}

uint16_t LeadingPort(const QString& text) {
  uint32_t value = 0;
  const QString trimmed = text.trimmed();
  for (const QChar c : trimmed) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<uint32_t>(c.unicode() - u'0');
    if (value > 0xFFFFFF) break;
  }
  // As the socket layer takes a port: its low 16 bits.
  return static_cast<uint16_t>(value & 0xFFFF);
}

QString SignedText(uint32_t value) { return QString::number(static_cast<int32_t>(value)); }

}  // namespace velmora::tessaly
