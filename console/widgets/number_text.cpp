/*
 * Converts service numbers to and from signed decimal text.
 */
#include "console/widgets/number_text.h"

namespace velmora::tessaly {

int32_t SignedNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}

// The cast keeps the bits, so 4294967295 shows as -1.
QString SignedText(uint32_t value) { return QString::number(static_cast<int32_t>(value)); }

}  // namespace velmora::tessaly
