#pragma once
// Link frames: the magic F4 0E 9D 0A, a 32-bit big-endian payload length of at least 1, then the
// payload (one serialised ProtocolMessage). FrameAssembler joins frames from bytes that arrive
// in pieces of any size and refuses a stream that cannot be a frame sequence: a wrong magic, a
// length below 1 or a payload over the cap.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/wire/kept_memory.h"
#include "protocol/wire/receive_buffer.h"

namespace velmora::wire {

inline constexpr uint32_t FRAME_MAGIC = 0xF40E9D0A;
inline constexpr size_t kFrameHeaderSize = 8;
// The largest payload a receiver accepts; a longer frame closes the connection.
inline constexpr size_t kMaxFramePayload = 16 * 1024 * 1024;

// Appends one frame around `payload` (which must not be empty) to `out`.
void AppendFrame(std::span<const uint8_t> payload, std::vector<uint8_t>& out);
// Appends the header of a frame whose payload of `payloadSize` bytes the caller appends next.
void AppendFrameHeader(size_t payloadSize, std::vector<uint8_t>& out);
std::vector<uint8_t> EncodeFrame(std::span<const uint8_t> payload);

// Drops the first `taken` bytes of a buffer used as a queue once they are all of it, or at least
// 64 KiB and at least half of it, so that it neither grows without bound nor moves its bytes
// often; `taken` becomes 0 when they were dropped. A buffer left with more room than
// kKeptBufferCapacity while what it still holds fits in that room gives the rest back.
void DropTakenBytes(std::vector<uint8_t>& buffer, size_t& taken);
void DropTakenBytes(ReceiveBuffer& buffer, size_t& taken);

class FrameAssembler {
 public:
  enum class Result {
    kNeedMore,  // no whole frame is buffered yet
    kFrame,     // one frame was taken
    kBroken,    // the bytes cannot be a frame; nothing more is taken until Reset
  };

  explicit FrameAssembler(size_t maxPayload = kMaxFramePayload) : maxPayload_(maxPayload) {}

  // The largest payload taken from now on; a frame announcing more is broken.
  void SetMaxPayload(size_t maxPayload) { maxPayload_ = maxPayload; }
  size_t MaxPayload() const { return maxPayload_; }

  void Append(std::span<const uint8_t> bytes);
  // Room for `count` more bytes at the end of the buffer, to receive into; Commit then keeps the
  // `used` bytes that were filled.
  std::span<uint8_t> Reserve(size_t count);
  void Commit(size_t used);

  // Takes the next whole frame's payload. The magic is checked as soon as its first bytes are
  // there, and the length as soon as it is whole, so a broken stream is refused without waiting
  // for more bytes.
  Result Next(std::vector<uint8_t>& payload);

  size_t Buffered() const { return buffer_.size() - start_; }
  // The room the buffer holds (what it costs in memory).
  size_t Capacity() const { return buffer_.capacity(); }
  bool Broken() const { return broken_; }
  // Empties the buffer and gives its memory back.
  void Reset();

 private:
  Result Check();
  void Compact();
  // The whole size of the frame being received, once its header is in (0 before).
  size_t PendingFrameSize() const;

  size_t maxPayload_;
  ReceiveBuffer buffer_;
  size_t start_ = 0;     // first byte not yet taken
  size_t reserved_ = 0;  // bytes at the end handed out by Reserve and not yet committed
  bool broken_ = false;
};

}  // namespace velmora::wire
