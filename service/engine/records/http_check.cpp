#include "service/engine/records/http_check.h"

#include "service/engine/records/field_stream.h"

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

uint32_t HttpCheck::GetAuthMode() const {
  return WithFields([](const Fields& fields) { return fields.authMode; });
}

std::optional<std::string> HttpCheck::CopyUser() const {
  return WithFields([](const Fields& fields) { return fields.user.CopyText(); });
}

std::optional<std::string> HttpCheck::CopyPassword() const {
  return WithFields([](const Fields& fields) { return fields.password.CopyText(); });
}

}  // namespace velmora::records
