#pragma once
// Numbers the service sends as text or as u32 data, shown as the pages show them; numbers typed
// into the console's edits are taken by view_common::TypedNumber (typed_value.h).

#include <QString>
#include <cstdint>

namespace velmora::tessaly {

// The text as a signed decimal number (blanks around it allowed); 0 for an empty text or one
// that is not a number in the i32 range.
int32_t SignedNumber(const QString& text);
// A u32 value shown as a signed decimal.
QString SignedText(uint32_t value);

}  // namespace velmora::tessaly
