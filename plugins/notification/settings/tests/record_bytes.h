#pragma once
// Settings records of the notifiers put together byte by byte, so that tests do not depend on the
// code they check.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::notification::testing {

class RecordBytes {
 public:
  RecordBytes& I32(int32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  // A u32 length and the text's bytes, no terminating zero.
  RecordBytes& Text(const std::string& text) {
    I32(static_cast<int32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  std::vector<uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace velmora::notification::testing
