// Reads arbitrary bytes as each record type and as a list file. No read may leave the input, and
// whatever was read must write back to bytes that read again to the same fields; a record read
// whole writes back exactly the bytes it was read from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "service/engine/records/ddns_account.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/http_check.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/records/notification_method.h"
#include "service/engine/records/record_factory.h"

namespace {

using velmora::persist::LeReader;
using velmora::persist::LeWriter;
namespace records = velmora::records;
using namespace velmora::engine;

// Aborting turns a broken rule into a crash that libFuzzer reports together with the input that
// caused it.
void Require(bool condition) {
  if (!condition) std::abort();
}

template <typename Record>
void CheckRecord(std::span<const uint8_t> data, records::ListType list) {
  LeReader reader(data);
  bool complete = false;
  const auto fields = ParseRecord<Record>(reader, list, &complete);
  // No read may move the reader past the input.
  Require(reader.Position() <= data.size());
  LeWriter writer;
  WriteFields(writer, fields);
  // Only a record read whole must write back exactly: the same number of bytes as it consumed,
  // matching the start of the input.
  if (complete) {
    Require(writer.Size() == reader.Position());
    Require(std::equal(writer.Bytes().begin(), writer.Bytes().end(), data.begin()));
  }
  // Whatever was read, whole or cut, must write bytes that parse back to the same fields,
  // completely and with nothing left over.
  LeReader again(writer.Bytes());
  bool again_complete = false;
  Require(ParseRecord<Record>(again, list, &again_complete) == fields);
  Require(again_complete && again.AtEnd());
}

template <typename Record>
void CheckList(std::span<const uint8_t> data, records::ListType list) {
  const auto records = DecodeList<Record>(data, list);
  // The decoded record count may not exceed the number of input bytes.
  Require(records.size() <= data.size());
  // The decoded records are encoded again into a list file and decoded once more; the count and
  // every Snapshot must match.
  ListEncoder encoder;
  for (const auto& record : records) encoder.Append(*record);
  const auto file = std::move(encoder).Finish();
  const auto again = DecodeList<Record>(file, list);
  Require(again.size() == records.size());
  for (size_t i = 0; i < records.size(); ++i)
    Require(again[i]->Snapshot() == records[i]->Snapshot());
}

template <typename Record>
void Check(std::span<const uint8_t> data, records::ListType list, bool as_list) {
  if (as_list) {
    CheckList<Record>(data, list);
  } else {
    CheckRecord<Record>(data, list);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty input has no selector byte, so there is nothing to check.
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::span<const uint8_t> rest(data + 1, size - 1);
  // selector % 9 + 1 gives list values 1 to 9; for example, 0x85 (133) gives 133 % 9 = 7, plus 1,
  // list 8.
  const auto list = static_cast<records::ListType>(selector % 9 + 1);
  // The high bit separately picks list decoding, so 0x85 decodes a list file.
  const bool as_list = (selector & 0x80) != 0;
  switch (list) {
    case records::ListType::kIcmp:
      Check<IcmpCheck>(rest, list, as_list);
      break;
    case records::ListType::kHttp:
      Check<HttpCheck>(rest, list, as_list);
      break;
    case records::ListType::kIpDetection:
      Check<IpDetectionMethod>(rest, list, as_list);
      break;
    case records::ListType::kDdns:
      Check<DdnsAccount>(rest, list, as_list);
      break;
    case records::ListType::kNotification:
      Check<NotificationMethod>(rest, list, as_list);
      break;
    // Every list value not named above is checked as a GreetingCheck.
    default:
      Check<GreetingCheck>(rest, list, as_list);
      break;
  }
  return 0;
}
