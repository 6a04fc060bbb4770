#pragma once
// RegExp (`New RegExp`, "VBScript.RegExp"): Pattern, Global, IgnoreCase and Multiline; Test,
// Execute (a Matches collection of Match objects with Value, FirstIndex, Length and SubMatches)
// and Replace ($1 ... $99, $&, $`, $', $$ in the replacement, or a procedure reference called
// with the match, its groups, its position and the text). Patterns are the language's own
// dialect (see regexp_pattern.h) matched by PCRE2; positions and lengths count UTF-16 units, as
// the string functions do, while a pattern matches a character above U+FFFF as one. A pattern
// that needs more backtracking than a bound fails with an error instead of holding the script.

#include <memory>

#include "platform/script/value.h"

namespace velmora::script {

std::shared_ptr<Object> MakeRegExpObject();

}  // namespace velmora::script
