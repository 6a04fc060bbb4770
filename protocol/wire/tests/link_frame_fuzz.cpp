// Feeds arbitrary bytes, in pieces whose sizes the input chooses, to the frame assembler and the
// message reader: nothing may read outside its buffer, and every message read back serialises to
// exactly the payload it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/wire/link_frame.h"
#include "protocol/wire/protocol_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::wire;
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 64;
  // A small cap keeps the fuzzer's inputs able to reach and pass it.
  FrameAssembler assembler(data[0] & 0x80 ? 48 : kMaxFramePayload);
  std::vector<uint8_t> payload;
  for (size_t at = 1; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    if (data[at] & 1) {
      assembler.Append({data + at, n});
    } else {
      auto room = assembler.Reserve(piece + 3);
      for (size_t i = 0; i < n; ++i) room[i] = data[at + i];
      assembler.Commit(n);
    }
    FrameAssembler::Result r;
    while ((r = assembler.Next(payload)) == FrameAssembler::Result::kFrame) {
      ProtocolMessage message;
      if (message.Read(payload) && message.Serialise() != payload) std::abort();
    }
    if (r == FrameAssembler::Result::kBroken) break;
    if (assembler.Buffered() > size) std::abort();
  }
  return 0;
}
