#pragma once
// The list files: a u32 count followed by that many records of the list's type, back to back in
// list order, nothing after the last.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/list_type.h"
#include "service/engine/records/record_factory.h"

namespace velmora::engine {

// The records of a whole list file, in file order, as far as they are whole: reading stops at
// the first record cut short, so a damaged file never yields records the file does not hold.
// `damage`, when given, receives what was wrong with the file (empty when it was read whole:
// a count of 0 to 2^31 - 1 followed by exactly that many records).
template <typename Record>
std::vector<std::shared_ptr<Record>> DecodeList(std::span<const uint8_t> bytes, records::ListType list,
                                                std::string* damage = nullptr) {
  persist::LeReader reader(bytes);
  std::vector<std::shared_ptr<Record>> records;
  std::string problem;
  int32_t count = 0;
  if (!reader.ReadI32(count)) {
    problem = "the count is cut short";
  } else if (count < 0) {
    problem = "the count " + std::to_string(static_cast<uint32_t>(count)) + " is out of range";
  } else {
    for (int32_t i = 0; i < count; ++i) {
      bool whole = false;
      auto fields = ParseRecord<Record>(reader, list, &whole);
      if (!whole) {
        problem = "record " + std::to_string(i + 1) + " of " + std::to_string(count) + " is cut short";
        break;
      }
      records.push_back(MakeRecord<Record>(list, std::move(fields)));
    }
    if (problem.empty() && !reader.AtEnd())
      problem = std::to_string(reader.Remaining()) + " bytes follow the last record";
  }
  if (damage != nullptr) *damage = std::move(problem);
  return records;
}

// Builds a list file: append the records to store, in list order, then take the bytes.
class ListEncoder {
 public:
  // `recordBytes`: the records' size together, when known, so the file's buffer is made once.
  explicit ListEncoder(size_t recordBytes = 0);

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

// The list file of the records that `recordOf` gives for `items`, in their order; `recordOf`
// answers a record pointer, or null for an item that is not stored. The records are measured
// first, so the file's buffer is made once and never moved.
template <typename Items, typename RecordOf>
std::vector<uint8_t> EncodeList(const Items& items, RecordOf&& recordOf) {
  size_t recordBytes = 0;
  for (const auto& item : items) {
    if (const auto* record = recordOf(item)) recordBytes += record->EncodedSize();
  }
  ListEncoder encoder(recordBytes);
  for (const auto& item : items) {
    if (const auto* record = recordOf(item)) encoder.Append(*record);
  }
  return std::move(encoder).Finish();
}

}  // namespace velmora::engine
