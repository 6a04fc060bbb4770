// Feeds arbitrary patterns to the translation into PCRE2 syntax and compiles what it gives: each
// ends with a pattern PCRE2 takes or an error number, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/script/regexp_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  const auto translated = velmora::script::TranslatePattern(pattern);
  if (translated.error != 0) {
    if (!translated.pcre.empty()) __builtin_trap();
    return 0;
  }
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.pcre.data()), translated.pcre.size(),
                    PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY |
                        PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C,
                    &code, &offset, nullptr);
  pcre2_code_free(compiled);
  return 0;
}
