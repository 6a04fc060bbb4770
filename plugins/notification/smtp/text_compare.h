#pragma once
// Comparisons of ASCII texts without regard to case (header names, AUTH prompts, content types).

#include <string_view>

namespace velmora::smtp {

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace velmora::smtp
