/*
 * Reads, writes and sizes an IP detection method record through the single field list kLayout.
 */
#include "protocol/records/ip_detection_method_fields.h"

#include "protocol/records/field_stream.h"

namespace velmora::records {

namespace {

// Every field in layout order, on a FieldReader or a FieldWriter.
constexpr auto kLayout = [](auto& fields, auto& stream) {
  stream.Field(fields.reserved)
      .Field(fields.pluginId)
      .Field(fields.interval)
      .Field(fields.settings)
      .Field(fields.name);
};

}  // namespace

bool ReadFields(persist::LeReader& reader, IpDetectionMethodFields& fields) {
  return ReadLayout(reader, fields, kLayout);
}

void WriteFields(persist::LeWriter& writer, const IpDetectionMethodFields& fields) {
  WriteLayout(writer, fields, kLayout);
}

// A new record takes reserved 4, plug-in id 4, interval 4 and two unset strings of 4 each: 20
// bytes.
size_t EncodedSize(const IpDetectionMethodFields& fields) { return LayoutSize(fields, kLayout); }

}  // namespace velmora::records
