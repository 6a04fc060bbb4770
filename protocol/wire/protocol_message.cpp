/*
 * Builds, serialises and parses ProtocolMessage. The constructors and SetData keep data_ and
 * length_ in step. Write lays out the big-endian header and the data. Frame and AppendFrame put a
 * link frame header before that, and Read accepts a payload only when its length field matches its
 * data bytes.
 */
#include "protocol/wire/protocol_message.h"

#include "protocol/wire/link_frame.h"

namespace velmora::wire {

namespace {

void PutBe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

// Without data, length_ keeps its default 0 rather than the -1 that SetData stores; both mean no
// data.
ProtocolMessage::ProtocolMessage(uint16_t kind, uint16_t code, const void* data, int32_t length)
    : kind_(kind), code_(code) {
  if (length >= 1 && data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    data_.assign(bytes, bytes + length);
    length_ = length;
  }
}

ProtocolMessage::ProtocolMessage(uint16_t kind, uint16_t code, std::vector<uint8_t> data)
    : kind_(kind), code_(code) {
  if (!data.empty()) {
    length_ = static_cast<int32_t>(data.size());
    data_ = std::move(data);
  }
}

// A length below 1, or no pointer, is stored as -1, which Write sends as FF FF FF FF.
void ProtocolMessage::SetData(int32_t length, const void* data) {
  if (length < 1 || !data) {
    data_.clear();
    length_ = -1;
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  data_.assign(bytes, bytes + length);
  length_ = length;
}

void ProtocolMessage::SetData(std::span<const uint8_t> data) {
  SetData(static_cast<int32_t>(data.size()), data.data());
}

bool ProtocolMessage::CopyData(std::vector<uint8_t>& out) const {
  if (!HasData()) return false;
  out = data_;
  return true;
}

void ProtocolMessage::FreeData() {
  data_.clear();
  length_ = 0;
}

void ProtocolMessage::Clear() { *this = ProtocolMessage(); }

void ProtocolMessage::Write(std::vector<uint8_t>& stream) const {
  PutBe16(stream, version_);
  PutBe16(stream, kind_);
  PutBe16(stream, code_);
  // The signed length travels as its two's complement in two 16-bit halves: 14 becomes 00 00 00
  // 0E.
  const auto length = static_cast<uint32_t>(length_);
  PutBe16(stream, static_cast<uint16_t>(length >> 16));
  PutBe16(stream, static_cast<uint16_t>(length));
  stream.insert(stream.end(), data_.begin(), data_.end());
}

std::vector<uint8_t> ProtocolMessage::Serialise() const {
  std::vector<uint8_t> out;
  Write(out);
  return out;
}

std::vector<uint8_t> ProtocolMessage::Frame() const {
  std::vector<uint8_t> out;
  out.reserve(FrameSize());
  AppendFrame(out);
  return out;
}

// SerialisedSize counts data_, so the frame header matches the bytes Write then appends.
void ProtocolMessage::AppendFrame(std::vector<uint8_t>& stream) const {
  AppendFrameHeader(SerialisedSize(), stream);
  Write(stream);
}

size_t ProtocolMessage::FrameSize() const { return kFrameHeaderSize + SerialisedSize(); }

bool ProtocolMessage::Read(std::span<const uint8_t> payload) {
  Clear();
  if (payload.size() < kMessageHeaderSize) return false;
  const uint8_t* p = payload.data();
  const auto length = static_cast<int32_t>(static_cast<uint32_t>(GetBe16(p + 6)) << 16 | GetBe16(p + 8));
  const size_t dataBytes = payload.size() - kMessageHeaderSize;
  // A length of 0 or below must come with no data bytes, and a positive one must match exactly: a
  // length of 4 with 3 data bytes fails.
  if (length < 1 ? dataBytes != 0 : dataBytes != static_cast<size_t>(length)) return false;
  version_ = GetBe16(p);
  kind_ = GetBe16(p + 2);
  code_ = GetBe16(p + 4);
  length_ = length;
  data_.assign(payload.begin() + kMessageHeaderSize, payload.end());
  return true;
}

}  // namespace velmora::wire
