#pragma once
// Numbers typed into the console's edits.

#include <QString>
#include <cstdint>

namespace velmora::tessaly {

// The text as a signed decimal number (blanks around it allowed); 0 for an empty text or one
// that is not a number in the i32 range.
int32_t SignedNumber(const QString& text);
// The number that the text's leading digits spell, as atoi reads a port: 0 without digits.
uint16_t LeadingPort(const QString& text);
// A u32 value shown as a signed decimal.
QString SignedText(uint32_t value);

}  // namespace velmora::tessaly
