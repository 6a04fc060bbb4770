#include "service/engine/records/ip_detection_method.h"

#include "service/engine/records/field_stream.h"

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

int32_t IpDetectionMethod::GetInterval() const {
  return WithFields([](const Fields& fields) { return fields.interval; });
}

}  // namespace velmora::records
