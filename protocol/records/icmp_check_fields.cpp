#include "protocol/records/icmp_check_fields.h"

#include "protocol/records/field_stream.h"

namespace velmora::records {

namespace {

// Every field in layout order, on a FieldReader or a FieldWriter.
constexpr auto kLayout = [](auto& fields, auto& stream) {
  CheckHeaderLayout(fields.check, stream);
  stream.Field(fields.ttl).Field(fields.timeout).Field(fields.target);
};

}  // namespace

bool ReadFields(persist::LeReader& reader, IcmpCheckFields& fields) {
  return ReadLayout(reader, fields, kLayout);
}

void WriteFields(persist::LeWriter& writer, const IcmpCheckFields& fields) {
  WriteLayout(writer, fields, kLayout);
}

size_t EncodedSize(const IcmpCheckFields& fields) { return LayoutSize(fields, kLayout); }

}  // namespace velmora::records
