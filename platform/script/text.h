#pragma once
// Text helpers. Script strings are UTF-8; the string functions count characters, where a
// character is one well-formed UTF-8 sequence or, in malformed text, one stray byte (kept as it
// is). Lower, Upper and EqualNoCase change ASCII letters only: they are for names (identifiers,
// members, ProgIDs, intervals); the script's own text changes case through letter_case.h.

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

}  // namespace velmora::script
