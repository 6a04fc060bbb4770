#pragma once
// Comparisons of ASCII texts without regard to case: header names, protocol words, reply words.
// Bytes outside A-Z are compared as they are.

#include <string_view>

namespace velmora::text {

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace velmora::text
