/*
 * Treats UTF-8 text as characters found by CharLength, which every counter and slicer here steps
 * with. It never returns 0, so a malformed byte advances by one and loops always move forward.
 * UTF-16 views are derived from the same walk: a four-byte character counts as two units and any
 * other character as one. UnitSubstring replaces a cut pair half with U+FFFD. UnitIndex builds two
 * parallel tables once, so repeated unit and byte conversions become binary searches.
 */
#include "platform/script/text.h"

#include <algorithm>

namespace velmora::script {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Leads C2-DF take 2 bytes, E0-EF 3 and F0-F4 4. Any other lead counts as one stray byte. A
// sequence cut by the end of the text, or holding a non-continuation byte, also falls back to 1,
// so "\xC3A" is two characters. pos must be inside s.
size_t CharLength(std::string_view s, size_t pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (pos + length > s.size()) return 1;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 1;
  return length;
}

std::vector<size_t> CharOffsets(std::string_view s) {
  std::vector<size_t> offsets;
  offsets.reserve(s.size() + 1);
  // The result holds CharCount(s) + 1 entries, the last being s.size().
  for (size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) offsets.push_back(pos);
  offsets.push_back(s.size());
  return offsets;
}

size_t CharCount(std::string_view s) {
  size_t count = 0;
  for (size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) ++count;
  return count;
}

uint32_t CodePointAt(std::string_view s, size_t pos) {
  const size_t length = CharLength(s, pos);
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (length == 1) return lead;
  // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. For example,
  // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  uint32_t cp = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  return cp;
}

std::string EncodeUtf8(uint32_t cp) {
  std::string out;
  // Each branch takes the shortest form. For example, 0xFFFD becomes EF BF BD.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string Substring(std::string_view s, size_t first, size_t count) {
  size_t pos = 0;
  // A start past the text clips to its end, giving "", and a count past the end stops there.
  for (size_t i = 0; i < first && pos < s.size(); ++i) pos += CharLength(s, pos);
  size_t end = pos;
  for (size_t i = 0; i < count && end < s.size(); ++i) end += CharLength(s, end);
  return std::string(s.substr(pos, end - pos));
}

namespace {

// UTF-16 code units of a character of `length` bytes: four bytes hold one above U+FFFF.
size_t UnitsOfCharacter(size_t length) { return length == 4 ? 2 : 1; }

// A byte's rank in UTF-16 order: the lead bytes of U+E000-U+FFFF (EE, EF) move after those of
// the characters above U+FFFF (F0-F4), whose high surrogates come first in UTF-16.
unsigned UnitOrderRank(unsigned char byte) {
  // F0-F4 become EE-F2, and EE-EF become F3-F4, while every other byte keeps its value. No two
  // bytes share a rank, and four-byte leads sort after E0-ED but before EE and EF.
  if (byte >= 0xF0 && byte <= 0xF4) return byte - 2u;
  if (byte == 0xEE || byte == 0xEF) return byte + 5u;
  return byte;
}

}  // namespace

size_t UnitCount(std::string_view s) {
  size_t count = 0;
  for (size_t pos = 0, length = 0; pos < s.size(); pos += length) {
    length = CharLength(s, pos);
    count += UnitsOfCharacter(length);
  }
  return count;
}

uint16_t FirstUnitAt(std::string_view s, size_t pos) {
  const uint32_t cp = CodePointAt(s, pos);
  // For example, U+1F600 gives (0xF600 >> 10) = 0x3D, so the result is 0xD83D.
  return static_cast<uint16_t>(cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10));
}

std::string UnitSubstring(std::string_view s, size_t first, size_t count) {
  // The end saturates at SIZE_MAX, so a huge count means everything after `first`.
  const size_t end = count > SIZE_MAX - first ? SIZE_MAX : first + count;
  std::string out;
  size_t unit = 0;
  for (size_t pos = 0; pos < s.size() && unit < end;) {
    const size_t length = CharLength(s, pos);
    const size_t units = UnitsOfCharacter(length);
    // This is the overlap of the character's units with [first, end). For "😀a" and units [1,3),
    // the emoji overlaps by 1 of its 2 units and becomes U+FFFD, while "a" is taken whole.
    const size_t from = std::max(unit, first), to = std::min(unit + units, end);
    const size_t taken = to > from ? to - from : 0;
    if (taken == units) out.append(s, pos, length);
    else if (taken > 0) out += EncodeUtf8(kReplacementCharacter);  // half of a pair
    unit += units;
    pos += length;
  }
  return out;
}

int CompareUnits(std::string_view a, std::string_view b) {
  // When one text is a prefix of the other, the shorter orders first. Otherwise the first
  // differing byte decides by its rank.
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (x == a.end()) return y == b.end() ? 0 : -1;
  if (y == b.end()) return 1;
  return UnitOrderRank(static_cast<unsigned char>(*x)) < UnitOrderRank(static_cast<unsigned char>(*y)) ? -1 : 1;
}

// Both tables are ascending, with one entry per character plus a final entry for the end.
UnitIndex::UnitIndex(std::string_view s) {
  size_t unit = 0;
  for (size_t pos = 0, length = 0; pos < s.size(); pos += length) {
    length = CharLength(s, pos);
    bytes_.push_back(pos);
    units_.push_back(unit);
    unit += UnitsOfCharacter(length);
  }
  bytes_.push_back(s.size());
  units_.push_back(unit);
}

size_t UnitIndex::UnitsBefore(size_t byteOffset) const {
  const auto it = std::lower_bound(bytes_.begin(), bytes_.end(), byteOffset);
  // An offset inside a character gives the units of the next character's start. byteOffset must
  // not exceed the text's length.
  return units_[static_cast<size_t>(it - bytes_.begin())];
}

size_t UnitIndex::ByteOffset(size_t unit, bool roundUp) const {
  if (unit >= Units()) return bytes_.back();
  // The character that holds the unit, or whose start it is.
  const auto it = std::upper_bound(units_.begin(), units_.end(), unit) - 1;
  const auto i = static_cast<size_t>(it - units_.begin());
  return *it == unit || !roundUp ? bytes_[i] : bytes_[i + 1];
}

}  // namespace velmora::script
