#pragma once
// Text helpers. Script strings are UTF-8 inside; a character is one well-formed UTF-8 sequence
// or, in malformed text, one stray byte (kept as it is). The language's strings are UTF-16, so
// its positions and lengths count UTF-16 code units: a character above U+FFFF is two units (a
// surrogate pair), any other character or stray byte one. Lower, Upper and EqualNoCase change
// ASCII letters only: they are for names (identifiers, members, ProgIDs, intervals); the
// script's own text changes case through letter_case.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::script {

char LowerAscii(char c);
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);
bool EqualNoCase(std::string_view a, std::string_view b);

// Byte length of the character that starts at `s[pos]` (at least 1).
size_t CharLength(std::string_view s, size_t pos);
// Byte offset of every character, plus the length of `s` at the end.
std::vector<size_t> CharOffsets(std::string_view s);
size_t CharCount(std::string_view s);
// The code point of the character at `s[pos]` (a stray byte is its own value).
uint32_t CodePointAt(std::string_view s, size_t pos);
std::string EncodeUtf8(uint32_t codePoint);

// Characters [first, first + count) of `s` (0-based, clipped to the text).
std::string Substring(std::string_view s, size_t first, size_t count);

// What stands for a character that has no UTF-8 form: half of a surrogate pair.
inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The text's length in UTF-16 code units.
size_t UnitCount(std::string_view s);
// The first UTF-16 code unit of the character at `s[pos]` (the high surrogate of a pair; a
// stray byte is its own value).
uint16_t FirstUnitAt(std::string_view s, size_t pos);
// Units [first, first + count) of `s` (0-based, clipped to the text). Where the range cuts a
// pair, the half it takes becomes U+FFFD.
std::string UnitSubstring(std::string_view s, size_t first, size_t count);
// -1, 0 or 1 as `a` orders before, with or after `b` by UTF-16 code units. This is byte order
// except that characters above U+FFFF (surrogates, D800-DBFF first) come before U+E000-U+FFFF.
int CompareUnits(std::string_view a, std::string_view b);

// Byte offsets and unit positions of one text, for searches that find bytes and answer units.
class UnitIndex {
 public:
  explicit UnitIndex(std::string_view s);

  size_t Units() const { return units_.back(); }
  // The units before a character boundary.
  size_t UnitsBefore(size_t byteOffset) const;
  // The byte offset of unit position `unit` (clipped to the text). A position between the two
  // halves of a pair moves to the pair's end with `roundUp`, else to its start.
  size_t ByteOffset(size_t unit, bool roundUp) const;

 private:
  std::vector<size_t> bytes_;  // where each character begins, and the text's length
  std::vector<size_t> units_;  // the units before each character, and the text's units
};

}  // namespace velmora::script
