#pragma once
// The unit of every link conversation: a version, a kind, a code and optional data. Its
// serialised form, one frame's payload, is a 10-byte big-endian header (version, kind, code,
// signed data length) followed by the data. The data itself is opaque here; the protocols fill
// it with little-endian records (see message_data.h).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::wire {

inline constexpr uint16_t kProtocolVersion = 1;
inline constexpr size_t kMessageHeaderSize = 10;

class ProtocolMessage {
 public:
  // Version 1, kind 0, code 0, no data: a message that no receiver handles.
  ProtocolMessage() = default;
  // The data is copied when `length` is 1 or more and `data` is given; otherwise the message has
  // no data (length 0).
  ProtocolMessage(uint16_t kind, uint16_t code, const void* data, int32_t length);
  ProtocolMessage(uint16_t kind, uint16_t code, std::vector<uint8_t> data = {});

  uint16_t Version() const { return version_; }
  uint16_t Kind() const { return kind_; }
  uint16_t Code() const { return code_; }
  void SetCode(uint16_t code) { code_ = code; }
  // The length field: the number of data bytes, or 0 or -1 for a message without data.
  int32_t Length() const { return length_; }
  bool HasData() const { return length_ >= 1; }
  // The data bytes (empty when the message has none).
  std::span<const uint8_t> Data() const { return data_; }

  // Replaces the data. A length below 1 (or no data) removes it and stores the length -1.
  void SetData(int32_t length, const void* data);
  void SetData(std::span<const uint8_t> data);
  // A copy of the data; false when the message has none.
  bool CopyData(std::vector<uint8_t>& out) const;
  // Removes the data; the message then travels with length 0.
  void FreeData();
  // Back to a default message.
  void Clear();

  // Appends the serialised form to `stream`.
  void Write(std::vector<uint8_t>& stream) const;
  std::vector<uint8_t> Serialise() const;
  // The serialised form inside a whole link frame, built in one buffer of its exact size: what a
  // sender hands to the socket, or shares among several connections.
  std::vector<uint8_t> Frame() const;
  // Appends the same whole link frame to `stream` (several messages that go out as one piece).
  void AppendFrame(std::vector<uint8_t>& stream) const;
  // The number of bytes Frame gives.
  size_t FrameSize() const;
  // The number of bytes Serialise gives.
  size_t SerialisedSize() const { return kMessageHeaderSize + data_.size(); }
  // Reads one whole serialised message. Fails, leaving a default message, when the payload is
  // shorter than the header or holds more or fewer data bytes than its length field says.
  bool Read(std::span<const uint8_t> payload);

  bool operator==(const ProtocolMessage&) const = default;

 private:
  uint16_t version_ = kProtocolVersion;
  uint16_t kind_ = 0;
  uint16_t code_ = 0;
  int32_t length_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace velmora::wire
