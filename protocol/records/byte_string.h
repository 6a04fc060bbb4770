#pragma once
// A byte string of an item record: a signed 32-bit length and, when the length is at least 1,
// exactly that many bytes. -1 marks an unset string, 0 an empty one; any other length below 1
// holds no bytes either and is kept as it was read, so that writing reproduces it. A text is a
// byte string whose length counts a terminating zero: "abc" is stored as 4 and 61 62 63 00.
//
// The length and the bytes always agree: a string never has a length without its bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::records {

class ByteString {
 public:
  static constexpr int32_t kUnsetLength = -1;

  // Unset (length -1).
  ByteString() = default;
  // Empty (length 0, no bytes).
  static ByteString Empty();
  // Exactly these bytes; no bytes give an empty string.
  static ByteString FromBytes(std::span<const uint8_t> bytes);
  // The text's characters and a terminating zero, counted in the length.
  static ByteString FromText(std::string_view text);

  int32_t Length() const { return length_; }
  bool IsUnset() const { return length_ == kUnsetLength; }
  bool HasBytes() const { return length_ >= 1; }
  std::span<const uint8_t> Bytes() const { return bytes_; }

  // A copy of the bytes; nothing when the string holds none.
  std::optional<std::vector<uint8_t>> CopyBytes() const;
  // The characters before the first zero byte; nothing when the string holds no bytes (a text
  // stored as its terminating zero alone gives an empty text).
  std::optional<std::string> CopyText() const;

  // Reads the length and, when it is at least 1, that many bytes. Fails, leaving the string as it
  // was, when the data ends before the length or before its bytes (the reader may then stand
  // behind the length).
  bool Read(persist::LeReader& reader);
  void Write(persist::LeWriter& writer) const;

  bool operator==(const ByteString&) const = default;

 private:
  int32_t length_ = kUnsetLength;
  std::vector<uint8_t> bytes_;
};

}  // namespace velmora::records
