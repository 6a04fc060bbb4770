#include "protocol/records/notification_method_fields.h"

#include "protocol/records/field_stream.h"

namespace velmora::records {

namespace {

// Every field in layout order, on a FieldReader or a FieldWriter.
constexpr auto kLayout = [](auto& fields, auto& stream) {
  stream.Field(fields.reserved).Field(fields.pluginId).Field(fields.settings).Field(fields.name);
};

}  // namespace

bool ReadFields(persist::LeReader& reader, NotificationMethodFields& fields) {
  return ReadLayout(reader, fields, kLayout);
}

void WriteFields(persist::LeWriter& writer, const NotificationMethodFields& fields) {
  WriteLayout(writer, fields, kLayout);
}

size_t EncodedSize(const NotificationMethodFields& fields) { return LayoutSize(fields, kLayout); }

}  // namespace velmora::records
