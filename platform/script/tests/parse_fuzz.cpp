// Feeds arbitrary text to the script parser: it must end with a tree or a syntax error, never
// crash or run out of stack.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/script/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = velmora::script::Parse(text);
  if (!result.unit && !result.error) __builtin_trap();
  return 0;
}
