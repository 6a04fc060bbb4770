#pragma once
// Code page 1252, the one of the engine's only locale (en-US, 1033): Asc, Chr and String with a
// character code take and give its bytes. It is Latin-1 but for 80-9F, which hold the euro sign,
// typographic quotes and dashes and a few letters; 81, 8D, 8F, 90 and 9D stand for themselves.

#include <cstdint>

namespace velmora::script {

// The character of a code page byte.
uint32_t CodePageCharacter(uint8_t byte);
// The code page byte of a character, or 63 ("?") for a character it does not have.
uint8_t CodePageByte(uint32_t codePoint);

}  // namespace velmora::script
