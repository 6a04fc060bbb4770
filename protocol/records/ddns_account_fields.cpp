/*
 * Reads, writes and sizes a dynamic-DNS account record through the single field list kLayout, so
 * all three share one field order.
 */
#include "protocol/records/ddns_account_fields.h"

#include "protocol/records/field_stream.h"

namespace velmora::records {

namespace {

// Every field in layout order, on a FieldReader or a FieldWriter.
constexpr auto kLayout = [](auto& fields, auto& stream) {
  stream.Field(fields.reserved)
      .Field(fields.pluginId)
      .Field(fields.methodId)
      .Field(fields.id)
      .Field(fields.updateEnabled)
      .Field(fields.status)
      .Field(fields.settings)
      .Field(fields.name)
      .Field(fields.accountType);
};

}  // namespace

bool ReadFields(persist::LeReader& reader, DdnsAccountFields& fields) {
  return ReadLayout(reader, fields, kLayout);
}

void WriteFields(persist::LeWriter& writer, const DdnsAccountFields& fields) {
  WriteLayout(writer, fields, kLayout);
}

// For a new record this is five u32 fields (20), one u8 (1) and three unset strings of 4 bytes
// each (12), giving 33.
size_t EncodedSize(const DdnsAccountFields& fields) { return LayoutSize(fields, kLayout); }

}  // namespace velmora::records
