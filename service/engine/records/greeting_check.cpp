#include "service/engine/records/greeting_check.h"

#include "service/engine/records/field_stream.h"

namespace velmora::records {

uint16_t DefaultGreetingPort(ListType list) {
  switch (list) {
    case ListType::kFtp:
      return 21;
    case ListType::kPop3:
      return 110;
    case ListType::kImap:
      return 143;
    case ListType::kSmtp:
      return 25;
    default:
      return 0;
  }
}

namespace {

// Every field in layout order, on a FieldReader or a FieldWriter.
constexpr auto kLayout = [](auto& fields, auto& stream) {
  CheckHeaderLayout(fields.check, stream);
  stream.Field(fields.port).Field(fields.timeout).Field(fields.host);
};

}  // namespace

bool ReadFields(persist::LeReader& reader, GreetingCheckFields& fields) {
  return ReadLayout(reader, fields, kLayout);
}

void WriteFields(persist::LeWriter& writer, const GreetingCheckFields& fields) {
  WriteLayout(writer, fields, kLayout);
}

GreetingCheck::Fields GreetingCheck::NewFields(ListType list) {
  Fields fields;
  fields.port = DefaultGreetingPort(list);
  return fields;
}

uint16_t GreetingCheck::GetPort() const {
  return WithFields([](const Fields& fields) { return fields.port; });
}

uint32_t GreetingCheck::GetTimeout() const {
  return WithFields([](const Fields& fields) { return fields.timeout; });
}

}  // namespace velmora::records
