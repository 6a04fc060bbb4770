#include "protocol/records/http_check_fields.h"

#include "protocol/records/field_stream.h"

namespace velmora::records {

namespace {

// Every field in layout order, on a FieldReader or a FieldWriter.
constexpr auto kLayout = [](auto& fields, auto& stream) {
  CheckHeaderLayout(fields.check, stream);
  stream.Field(fields.authMode).Field(fields.url).Field(fields.user).Field(fields.password);
};

}  // namespace

bool ReadFields(persist::LeReader& reader, HttpCheckFields& fields) {
  return ReadLayout(reader, fields, kLayout);
}

void WriteFields(persist::LeWriter& writer, const HttpCheckFields& fields) {
  WriteLayout(writer, fields, kLayout);
}

size_t EncodedSize(const HttpCheckFields& fields) { return LayoutSize(fields, kLayout); }

}  // namespace velmora::records
