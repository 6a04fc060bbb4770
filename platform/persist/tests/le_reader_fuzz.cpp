// Drives every LeReader operation over arbitrary bytes: none may read outside the input.
#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"

// Each turn reads one opcode byte from the input itself and picks an operation by op % 9, so the
// input chooses both the calls and the bytes they parse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using velmora::persist::LeReader;
  LeReader r(data, size);
  size_t guard = 0;
  // The guard limits a run to 4096 operations, whatever the input's length.
  while (!r.AtEnd() && guard++ < 4096) {
    uint8_t op = 0;
    if (!r.ReadU8(op)) break;
    bool ok = true;
    std::string text;
    std::optional<std::string> maybe;
    std::vector<uint8_t> bytes;
    switch (op % 9) {
      case 0: { int16_t v; ok = r.ReadI16(v); break; }
      case 1: { uint32_t v; ok = r.ReadU32(v); break; }
      case 2: ok = r.ReadByteString(maybe); break;
      case 3: ok = r.ReadString(text, 260); break;
      case 4: ok = r.ReadZeroTerminatedString(text); break;
      case 5: ok = r.ReadFixedText(op % 40, text); break;
      case 6: { uint32_t n; ok = r.ReadCount(n, 1 + op % 16); break; }
      case 7: ok = r.ReadBytes(op % 64, bytes); break;
      default: ok = r.Skip(op % 8); break;
    }
    // After a refused read, one byte is skipped to move on; if even that skip fails, the input is
    // spent and the loop stops.
    if (!ok && !r.Skip(1)) break;
  }
  return 0;
}
