#include "service/engine/records/icmp_check.h"

#include "service/engine/records/field_stream.h"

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

uint8_t IcmpCheck::GetTtl() const {
  return WithFields([](const Fields& fields) { return fields.ttl; });
}

uint8_t IcmpCheck::GetTimeout() const {
  return WithFields([](const Fields& fields) { return fields.timeout; });
}

}  // namespace velmora::records
