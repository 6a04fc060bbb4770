/*
 * Encodes link frames and assembles received ones. The writers append a big-endian header and then
 * the payload to a byte vector. FrameAssembler keeps received bytes in buffer_, where start_ marks
 * the first byte not yet taken and reserved_ the tail handed out by Reserve. Next checks the
 * header through Check and copies out one payload, and DropTaken compacts the buffer once enough
 * has been taken. A broken stream frees the buffer and stays broken until Reset.
 */
#include "protocol/wire/link_frame.h"

#include <algorithm>

namespace velmora::wire {

namespace {

void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  // Most significant byte first: 0x01020304 becomes 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t GetBe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

constexpr size_t kCompactThreshold = 64 * 1024;

template <typename Buffer>
void DropTaken(Buffer& buffer, size_t& taken) {
  if (taken == 0) return;
  // Nothing is moved unless all bytes were taken, or at least 64 KiB were taken and that is more
  // than half. Taking 70 KiB of 100 KiB compacts; taking 40 KiB of 50 KiB waits.
  if (taken < buffer.size() && (taken < kCompactThreshold || taken * 2 < buffer.size())) return;
  const auto rest = buffer.begin() + static_cast<std::ptrdiff_t>(taken);
  // A buffer with over 64 KiB of room whose remaining bytes fit in 64 KiB is rebuilt from those
  // bytes alone. For example, 2 MiB of room holding 10 KiB of the next frame shrinks to about 10
  // KiB.
  if (IsLargeBuffer(buffer.capacity()) && !IsLargeBuffer(static_cast<size_t>(buffer.end() - rest))) {
    // The room of a large frame goes, also when the start of the next frame came behind it.
    Buffer(rest, buffer.end()).swap(buffer);
  } else {
    buffer.erase(buffer.begin(), rest);
  }
  taken = 0;
}

}  // namespace

void AppendFrameHeader(size_t payloadSize, std::vector<uint8_t>& out) {
  PutBe32(out, FRAME_MAGIC);
  PutBe32(out, static_cast<uint32_t>(payloadSize));
}

void AppendFrame(std::span<const uint8_t> payload, std::vector<uint8_t>& out) {
  AppendFrameHeader(payload.size(), out);
  out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> EncodeFrame(std::span<const uint8_t> payload) {
  std::vector<uint8_t> out;
  AppendFrame(payload, out);
  return out;
}

void DropTakenBytes(std::vector<uint8_t>& buffer, size_t& taken) { DropTaken(buffer, taken); }
void DropTakenBytes(ReceiveBuffer& buffer, size_t& taken) { DropTaken(buffer, taken); }

void FrameAssembler::Append(std::span<const uint8_t> bytes) {
  if (broken_ || bytes.empty()) return;
  // Compact runs only between reservations, so it never moves bytes that a pending Reserve handed
  // out.
  Compact();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::span<uint8_t> FrameAssembler::Reserve(size_t count) {
  Compact();
  // old leaves out any earlier reservation that was never committed, so a second Reserve replaces
  // it instead of adding to it.
  const size_t old = buffer_.size() - reserved_;
  // A frame whose length is known gets its room at once (with one read's room beyond it)
  // instead of by repeated doubling.
  if (const size_t frame = PendingFrameSize(); frame > 0 && buffer_.capacity() < start_ + frame) {
    // For example, a header announcing 1 MiB at start_ 0 reserves 1 MiB + 8 + count at once,
    // instead of growing by doubling over many reads.
    buffer_.reserve(std::max(start_ + frame, old) + count);
  }
  buffer_.resize(old + count);
  reserved_ = count;
  return {buffer_.data() + old, count};
}

void FrameAssembler::Commit(size_t used) {
  // Counts above the reservation are clipped to it, so a larger `used` cannot keep bytes that were
  // never handed out.
  if (used > reserved_) used = reserved_;
  buffer_.resize(buffer_.size() - reserved_ + used);
  reserved_ = 0;
  // Once the stream is broken, newly committed bytes are thrown away.
  if (broken_) buffer_.clear();
}

void FrameAssembler::Compact() {
  if (reserved_ == 0) DropTakenBytes(buffer_, start_);
}

size_t FrameAssembler::PendingFrameSize() const {
  if (broken_ || Buffered() < kFrameHeaderSize) return 0;
  const auto length = static_cast<int32_t>(GetBe32(buffer_.data() + start_ + 4));
  // The length is read as signed, so a value with the top bit set is negative and gives 0, as a
  // broken header does.
  if (length < 1 || static_cast<size_t>(length) > maxPayload_) return 0;
  return kFrameHeaderSize + static_cast<size_t>(length);
}

FrameAssembler::Result FrameAssembler::Check() {
  const size_t have = Buffered();
  const uint8_t* p = buffer_.data() + start_;
  static constexpr uint8_t kMagic[4] = {0xF4, 0x0E, 0x9D, 0x0A};
  // Each magic byte is compared as soon as it has arrived, so one wrong first byte already breaks
  // the stream.
  for (size_t i = 0; i < have && i < 4; ++i) {
    if (p[i] != kMagic[i]) return Result::kBroken;
  }
  if (have < kFrameHeaderSize) return Result::kNeedMore;
  const auto length = static_cast<int32_t>(GetBe32(p + 4));
  // A length of 0, a negative one such as 0x80000000, or one over maxPayload_ is broken at once,
  // before any payload has arrived.
  if (length < 1 || static_cast<size_t>(length) > maxPayload_) return Result::kBroken;
  return have - kFrameHeaderSize >= static_cast<size_t>(length) ? Result::kFrame : Result::kNeedMore;
}

FrameAssembler::Result FrameAssembler::Next(std::vector<uint8_t>& payload) {
  if (broken_) return Result::kBroken;
  const Result result = Check();
  if (result == Result::kBroken) {
    broken_ = true;
    // Swapping with an empty buffer frees its memory; from now on every call answers kBroken until
    // Reset.
    ReceiveBuffer().swap(buffer_);
    start_ = 0;
    return result;
  }
  if (result == Result::kNeedMore) return result;
  const size_t length = GetBe32(buffer_.data() + start_ + 4);
  const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + kFrameHeaderSize);
  payload.assign(begin, begin + static_cast<std::ptrdiff_t>(length));
  // start_ moves past the whole frame, and Compact may then drop the taken bytes.
  start_ += kFrameHeaderSize + length;
  Compact();
  return Result::kFrame;
}

void FrameAssembler::Reset() {
  ReceiveBuffer().swap(buffer_);
  start_ = 0;
  reserved_ = 0;
  broken_ = false;
}

}  // namespace velmora::wire
