#pragma once
// The script language's regular expressions are ECMAScript's (with its legacy octal and identity
// escapes); they run on PCRE2, whose syntax is larger and reads some texts differently. A pattern
// is rewritten into PCRE2 syntax with the same meaning before it is compiled (with UTF, ALT_BSUX,
// DOLLAR_ENDONLY, ALLOW_EMPTY_CLASS and MATCH_UNSET_BACKREF, which give ECMAScript's rules for
// \u, \x, $, [] and [^], and back references to groups that took part in no match):
// - an escaped letter without a meaning of its own is the letter (\a, \e, \A, \Z, \p, \h, \Q ...);
// - \v is the vertical tab, \0 and octal escapes are characters, \N beyond the groups is octal;
// - "{" that begins no quantifier and "[" inside a class are literal (no POSIX classes);
// - PCRE-only constructs are refused as syntax errors: groups "(?" other than (?: (?= (?!, and
//   possessive quantifiers (a*+), which ECMAScript reads as an error too.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::script {

struct TranslatedPattern {
  std::string pcre;    // the pattern in PCRE2 syntax
  int32_t error = 0;   // a regular-expression error number (5017 ...) when the pattern is refused
};

TranslatedPattern TranslatePattern(std::string_view pattern);

}  // namespace velmora::script
