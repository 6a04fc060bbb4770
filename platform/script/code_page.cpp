/*
 * Translates between code page bytes and characters: only bytes 80 to 9F go through the 32-entry
 * table, and every other byte maps to the same number. The reverse direction passes those same
 * ranges straight through and searches the table for the rest.
 */
#include "platform/script/code_page.h"

#include <iterator>

namespace velmora::script {

namespace {

constexpr uint16_t kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr uint8_t kUnknown = '?';

}  // namespace

uint32_t CodePageCharacter(uint8_t byte) { return byte >= 0x80 && byte <= 0x9F ? kHighBlock[byte - 0x80] : byte; }

uint8_t CodePageByte(uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<uint8_t>(codePoint);
  for (size_t i = 0; i < std::size(kHighBlock); ++i)
    if (kHighBlock[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  return kUnknown;
}

}  // namespace velmora::script
