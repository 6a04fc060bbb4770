#pragma once
// Comparisons of ASCII texts without regard to case (header names, AUTH prompts, content types).

#include "platform/text/ascii_case.h"

namespace velmora::smtp {

using text::EqualsNoCase;
using text::StartsWithNoCase;

}  // namespace velmora::smtp
