/*
 * Gives the FTP, POP3, IMAP and SMTP checks their default ports, and reads, writes and sizes their
 * shared record through kLayout. The layout puts the common check header first, then the port,
 * time-out and host.
 */
#include "protocol/records/greeting_check_fields.h"

#include "protocol/records/field_stream.h"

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

// Only the port depends on the list, and every other field keeps the struct's defaults; a list
// without a greeting check gets port 0.
GreetingCheckFields NewGreetingCheckFields(ListType list) {
  GreetingCheckFields fields;
  fields.port = DefaultGreetingPort(list);
  return fields;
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

// A new record takes 22 bytes for the header (4+4+4+4+1+1+4), 2 for the port, 4 for the time-out
// and 4 for the unset host, giving 32.
size_t EncodedSize(const GreetingCheckFields& fields) { return LayoutSize(fields, kLayout); }

}  // namespace velmora::records
