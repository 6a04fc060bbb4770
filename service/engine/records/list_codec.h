#pragma once
// The list files: a u32 count followed by that many records of the list's type, back to back in
// list order, nothing after the last.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "service/engine/records/list_type.h"
#include "service/engine/records/record_factory.h"

namespace velmora::records {

// Reads a list file's count, taken as signed: 0 when it is missing or below 1. A count larger
// than the bytes after it is cut to that number of bytes, so a damaged count cannot make the
// reader build records without end.
size_t ReadListCount(persist::LeReader& reader);

// The records of a whole list file, in file order. The loop does not stop where the data ends:
// the records that the count promises beyond it come out with their defaults, as does every
// field behind the end of a record cut short.
template <typename Record>
std::vector<std::shared_ptr<Record>> DecodeList(std::span<const uint8_t> bytes, ListType list) {
  persist::LeReader reader(bytes);
  const size_t count = ReadListCount(reader);
  std::vector<std::shared_ptr<Record>> records;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) records.push_back(ReadRecord<Record>(reader, list));
  return records;
}

// Builds a list file: append the records to store, in list order, then take the bytes.
class ListEncoder {
 public:
  ListEncoder();

  template <typename Record>
  void Append(const Record& record) {
    record.Write(file_);
    ++count_;
  }

  uint32_t Count() const { return count_; }

  // The count followed by the records appended; the encoder is spent afterwards.
  std::vector<uint8_t> Finish() &&;

 private:
  persist::LeWriter file_;  // a count of 0, then the records
  uint32_t count_ = 0;
};

}  // namespace velmora::records
