// The byte layout of the six record types: new records, a record with every field set, reading
// it back, and reading every prefix of it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "service/engine/records/ddns_account.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/http_check.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/notification_method.h"
#include "service/engine/records/record_factory.h"
#include "protocol/records/tests/hex.h"

namespace velmora::engine {

using namespace records;
namespace {

using Bytes = std::vector<uint8_t>;
using records::testing::Hex;

// A byte string as the given bytes read it, for lengths no factory makes.
records::ByteString ReadByteString(const char* hex) {
  const Bytes bytes = Hex(hex);
  persist::LeReader reader(bytes);
  records::ByteString value;
  // A failed read counts as a failure of the calling test but does not stop it; the value read so
  // far is still returned.
  EXPECT_TRUE(value.Read(reader));
  return value;
}

// ---- New records -------------------------------------------------------------------------

Bytes NewRecordBytes(records::ListType list) {
  // Writes a freshly made record of the type the switch picks for the list, using that type's
  // defaults.
  persist::LeWriter writer;
  switch (list) {
    case records::ListType::kIcmp:
      NewRecord<IcmpCheck>(list)->Write(writer);
      break;
    case records::ListType::kHttp:
      NewRecord<HttpCheck>(list)->Write(writer);
      break;
    case records::ListType::kIpDetection:
      NewRecord<IpDetectionMethod>(list)->Write(writer);
      break;
    case records::ListType::kDdns:
      NewRecord<DdnsAccount>(list)->Write(writer);
      break;
    case records::ListType::kNotification:
      NewRecord<NotificationMethod>(list)->Write(writer);
      break;
    // Every other list value, including kFtp, kPop3, kImap and kSmtp from the cases below, is made
    // as a GreetingCheck.
    default:
      NewRecord<GreetingCheck>(list)->Write(writer);
      break;
  }
  return writer.Take();
}

// One row of the table: the list, the bytes a new record of it must write as spaced hex, and the
// expected length. The length is checked on its own so that a wrong length shows up apart from
// wrong content.
struct NewRecordCase {
  records::ListType list;
  const char* hex;
  size_t size;
  // PrintTo lets GoogleTest print a failing case by its list number instead of the struct's raw
  // bytes.
  friend void PrintTo(const NewRecordCase& c, std::ostream* os) {
    *os << "list " << static_cast<int>(c.list);
  }
};

class NewRecordLayout : public ::testing::TestWithParam<NewRecordCase> {};

TEST_P(NewRecordLayout, IsWrittenWithTheDefaultsOfItsType) {
  const Bytes bytes = NewRecordBytes(GetParam().list);
  EXPECT_EQ(bytes, Hex(GetParam().hex));
  EXPECT_EQ(bytes.size(), GetParam().size);
}

// What a list encoder reserves for a record is what the record then writes.
TEST(RecordLayout, EncodedSizeOfANewRecordIsItsWrittenSize) {
  // Walks the same record types as NewRecordBytes, with kFtp standing for the GreetingCheck arm.
  // For each one, the size a new record reports before writing must equal the length that is
  // actually written.
  for (records::ListType list :
       {records::ListType::kIcmp, records::ListType::kHttp, records::ListType::kFtp, records::ListType::kIpDetection,
        records::ListType::kDdns, records::ListType::kNotification}) {
    size_t size = 0;
    switch (list) {
      case records::ListType::kIcmp: size = NewRecord<IcmpCheck>(list)->EncodedSize(); break;
      case records::ListType::kHttp: size = NewRecord<HttpCheck>(list)->EncodedSize(); break;
      case records::ListType::kIpDetection: size = NewRecord<IpDetectionMethod>(list)->EncodedSize(); break;
      case records::ListType::kDdns: size = NewRecord<DdnsAccount>(list)->EncodedSize(); break;
      case records::ListType::kNotification: size = NewRecord<NotificationMethod>(list)->EncodedSize(); break;
      default: size = NewRecord<GreetingCheck>(list)->EncodedSize(); break;
    }
    // The list number is streamed into the failure message so it shows which type disagreed.
    EXPECT_EQ(size, NewRecordBytes(list).size()) << static_cast<int>(list);
  }
}

// The 22 bytes at the start of every new ICMP, HTTP and greeting record, the same 22 that
// CheckHeaderEnds spans. Each string below appends its own type's tail.
constexpr const char* kNewCheckHeader = "02000000 FFFFFFFF 01000000 01000000 00 00 00000000";

std::string NewGreeting(const char* port) {
  // 22 header bytes, 2 port bytes and an 8-byte tail give the 32 bytes each greeting row expects;
  // only the port differs between the four lists.
  return std::string(kNewCheckHeader) + port + "05000000 FFFFFFFF";
}

// 22 header bytes plus 6 make the 28 bytes of the ICMP row.
const std::string kNewIcmp = std::string(kNewCheckHeader) + "FF 05 FFFFFFFF";
// 22 header bytes plus 16 make the 38 bytes of the HTTP row.
const std::string kNewHttp = std::string(kNewCheckHeader) + "00000000 FFFFFFFF FFFFFFFF FFFFFFFF";
const std::string kNewFtp = NewGreeting("1500");
const std::string kNewPop3 = NewGreeting("6E00");
const std::string kNewImap = NewGreeting("8F00");
const std::string kNewSmtp = NewGreeting("1900");

// The expected strings live in namespace-scope std::string objects, so the c_str pointers stored
// in the cases stay valid while the tests run.
INSTANTIATE_TEST_SUITE_P(
    AllLists, NewRecordLayout,
    ::testing::Values(
        NewRecordCase{records::ListType::kIcmp, kNewIcmp.c_str(), 28},
        NewRecordCase{records::ListType::kHttp, kNewHttp.c_str(), 38},
        NewRecordCase{records::ListType::kFtp, kNewFtp.c_str(), 32},
        NewRecordCase{records::ListType::kPop3, kNewPop3.c_str(), 32},
        NewRecordCase{records::ListType::kImap, kNewImap.c_str(), 32},
        NewRecordCase{records::ListType::kSmtp, kNewSmtp.c_str(), 32},
        NewRecordCase{records::ListType::kIpDetection, "00000000 FFFFFFFF 00000000 FFFFFFFF FFFFFFFF", 20},
        NewRecordCase{records::ListType::kDdns,
                      "00000000 FFFFFFFF FFFFFFFF FFFFFFFF 01 01000000 FFFFFFFF FFFFFFFF FFFFFFFF",
                      33},
        NewRecordCase{records::ListType::kNotification, "00000000 FFFFFFFF FFFFFFFF FFFFFFFF", 16}),
    [](const auto& test_case) {
      // Each instance is named "List" plus its numeric list value, because GoogleTest accepts only
      // alphanumeric parameter names.
      return "List" + std::to_string(static_cast<int>(test_case.param.list));
    });

// ---- A record with every field set -------------------------------------------------------

// Where a field ends in the layout, and how to take its value from one record into another.
template <typename Fields>
struct FieldEnd {
  // The offset just past the field in the golden bytes; a cut at or beyond it holds the whole
  // field.
  size_t end;
  // Assigns this one field from the filled record to the expected one.
  std::function<void(Fields&, const Fields&)> copy;
};

// A generic lambda that copies one member path, such as check.id, so each row of the Ends tables
// names its field once.
#define TAKE(member) [](auto& to, const auto& from) { to.member = from.member; }

// The header shared by ICMP, HTTP and greeting records. Four fields of four bytes, two of one byte
// and one more of four bytes end at offset 22.
template <typename Fields>
std::vector<FieldEnd<Fields>> CheckHeaderEnds() {
  return {{4, TAKE(check.reserved)},         {8, TAKE(check.id)},
          {12, TAKE(check.interval)},        {16, TAKE(check.status)},
          {17, TAKE(check.failoverTrigger)}, {18, TAKE(check.paused)},
          {22, TAKE(check.failoverKey)}};
}

// Appends a type's own ends after the header ends; the first vector is taken by value and returned
// as the result.
template <typename Fields>
std::vector<FieldEnd<Fields>> Concat(std::vector<FieldEnd<Fields>> first,
                                     std::vector<FieldEnd<Fields>> second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Every value differs from the default, so a test sees whether a field was read.
struct IcmpCase {
  using Record = IcmpCheck;
  static constexpr records::ListType kList = records::ListType::kIcmp;
  // The 31 bytes WriteFields and the record must both write for Filled(); 31 is also the last end
  // in Ends.
  static constexpr const char* kGolden =
      "07000000 03000000 0F000000 04000000 01 01 44332211 40 09 03000000 616200";
  static records::IcmpCheckFields Filled() {
    records::IcmpCheckFields f;
    f.check = {7, 3, 15, 4, 1, 1, 0x11223344};
    f.ttl = 64;
    f.timeout = 9;
    f.target = records::ByteString::FromText("ab");
    return f;
  }
  static std::vector<FieldEnd<records::IcmpCheckFields>> Ends() {
    // ttl and timeout take one byte each at 22 and 23, and target spans bytes 24 to 31 for the
    // text "ab".
    return Concat(CheckHeaderEnds<records::IcmpCheckFields>(),
                  {{23, TAKE(ttl)}, {24, TAKE(timeout)}, {31, TAKE(target)}});
  }
};

struct HttpCase {
  using Record = HttpCheck;
  static constexpr records::ListType kList = records::ListType::kHttp;
  static constexpr const char* kGolden =
      "0C000000 01000000 FBFFFFFF 02000000 01 01 89000000 01000000"
      "0A000000 687474703A2F2F782F00 02000000 7500 00000000";
  static records::HttpCheckFields Filled() {
    records::HttpCheckFields f;
    f.check = {12, 1, -5, 2, 1, 1, 0x89};
    f.authMode = 1;
    f.url = records::ByteString::FromText("http://x/");
    f.user = records::ByteString::FromText("u");
    // The empty password still takes the 4 bytes from 46 to 50.
    f.password = records::ByteString::Empty();
    return f;
  }
  static std::vector<FieldEnd<records::HttpCheckFields>> Ends() {
    return Concat(CheckHeaderEnds<records::HttpCheckFields>(),
                  {{26, TAKE(authMode)}, {40, TAKE(url)}, {46, TAKE(user)}, {50, TAKE(password)}});
  }
};

struct ImapCase {
  using Record = GreetingCheck;
  static constexpr records::ListType kList = records::ListType::kImap;
  static constexpr const char* kGolden =
      "03000000 09000000 3C000000 04000000 01 01 04030201 E103 1E000000 05000000 6D61696C00";
  static records::GreetingCheckFields Filled() {
    records::GreetingCheckFields f;
    f.check = {3, 9, 60, 4, 1, 1, 0x01020304};
    f.port = 993;
    f.timeout = 30;
    f.host = records::ByteString::FromText("mail");
    return f;
  }
  static std::vector<FieldEnd<records::GreetingCheckFields>> Ends() {
    // port takes the 2 bytes after the header, timeout 4 more, and host the 9 bytes from 28 to 37.
    return Concat(CheckHeaderEnds<records::GreetingCheckFields>(),
                  {{24, TAKE(port)}, {28, TAKE(timeout)}, {37, TAKE(host)}});
  }
};

struct IpDetectionCase {
  using Record = IpDetectionMethod;
  static constexpr records::ListType kList = records::ListType::kIpDetection;
  static constexpr const char* kGolden =
      "55000000 0D0C0B0A 2C010000 03000000 0100FF 04000000 57656200";
  static records::IpDetectionMethodFields Filled() {
    const uint8_t settings[] = {0x01, 0x00, 0xFF};
    return {0x55, 0x0A0B0C0D, 300, records::ByteString::FromBytes(settings), records::ByteString::FromText("Web")};
  }
  static std::vector<FieldEnd<records::IpDetectionMethodFields>> Ends() {
    // settings come from raw bytes and span 12 to 19; name follows them up to 27.
    return {{4, TAKE(reserved)},
            {8, TAKE(pluginId)},
            {12, TAKE(interval)},
            {19, TAKE(settings)},
            {27, TAKE(name)}};
  }
};

struct DdnsCase {
  using Record = DdnsAccount;
  static constexpr records::ListType kList = records::ListType::kDdns;
  static constexpr const char* kGolden =
      "05000000 20000000 0D0C0B0A 02000000 00 03000000"
      "01000000 AA 05000000 686F6D6500 03000000 447900";
  static records::DdnsAccountFields Filled() {
    const uint8_t settings[] = {0xAA};
    return {5,
            0x20,
            0x0A0B0C0D,
            2,
            0,
            3,
            records::ByteString::FromBytes(settings),
            records::ByteString::FromText("home"),
            records::ByteString::FromText("Dy")};
  }
  static std::vector<FieldEnd<records::DdnsAccountFields>> Ends() {
    // Nine fields; the last, accountType, ends at 42, the length of the golden bytes.
    return {{4, TAKE(reserved)},  {8, TAKE(pluginId)},       {12, TAKE(methodId)},
            {16, TAKE(id)},       {17, TAKE(updateEnabled)}, {21, TAKE(status)},
            {26, TAKE(settings)}, {35, TAKE(name)},          {42, TAKE(accountType)}};
  }
};

struct NotificationCase {
  using Record = NotificationMethod;
  static constexpr records::ListType kList = records::ListType::kNotification;
  static constexpr const char* kGolden = "09000000 30000000 F9FFFFFF 05000000 4D61696C00";
  static records::NotificationMethodFields Filled() {
    // settings are made by reading a byte string from these bytes, and they take bytes 8 to 12 of
    // the layout.
    return {9, 0x30, ReadByteString("F9FFFFFF"), records::ByteString::FromText("Mail")};
  }
  static std::vector<FieldEnd<records::NotificationMethodFields>> Ends() {
    return {{4, TAKE(reserved)}, {8, TAKE(pluginId)}, {12, TAKE(settings)}, {21, TAKE(name)}};
  }
};

#undef TAKE

// An empty fixture; every Cases type supplies its data as static members reached through
// TypeParam.
template <typename Case>
class RecordLayout : public ::testing::Test {};

using Cases =
    ::testing::Types<IcmpCase, HttpCase, ImapCase, IpDetectionCase, DdnsCase, NotificationCase>;
TYPED_TEST_SUITE(RecordLayout, Cases);

// Writes through both paths, the free WriteFields on a plain fields value and Write on a record
// made by MakeRecord, and compares each with the same golden bytes.
TYPED_TEST(RecordLayout, WritesEveryFieldInLayoutOrder) {
  using Record = typename TypeParam::Record;
  const Bytes golden = Hex(TypeParam::kGolden);
  persist::LeWriter fields_writer;
  WriteFields(fields_writer, TypeParam::Filled());
  EXPECT_EQ(fields_writer.Bytes(), golden);

  persist::LeWriter record_writer;
  const auto record = MakeRecord<Record>(TypeParam::kList, TypeParam::Filled());
  record->Write(record_writer);
  EXPECT_EQ(record_writer.Bytes(), golden);
  // A list encoder sizes its buffer by this before it writes.
  EXPECT_EQ(EncodedSize(TypeParam::Filled()), golden.size());
  EXPECT_EQ(record->EncodedSize(), golden.size());
}

TYPED_TEST(RecordLayout, ReadsItsBytesBackAndStopsAtItsEnd) {
  using Record = typename TypeParam::Record;
  Bytes bytes = Hex(TypeParam::kGolden);
  const size_t size = bytes.size();
  bytes.push_back(0xAB);  // the start of whatever follows the record
  persist::LeReader reader(bytes);
  bool complete = false;
  // `complete` says whether every field was read whole. The fields must equal Filled(), and the
  // reader must stop before the extra byte.
  const auto fields = ParseRecord<Record>(reader, TypeParam::kList, &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(fields, TypeParam::Filled());
  EXPECT_EQ(reader.Position(), size);

  // A fresh reader over the same bytes checks that ReadRecord builds a record whose Snapshot holds
  // the same fields.
  persist::LeReader record_reader(bytes);
  EXPECT_EQ(ReadRecord<Record>(record_reader, TypeParam::kList)->Snapshot(), TypeParam::Filled());
}

TYPED_TEST(RecordLayout, DataCutAtAnyOffsetKeepsTheDefaultsOfEveryFieldBehindTheCut) {
  using Record = typename TypeParam::Record;
  const Bytes golden = Hex(TypeParam::kGolden);
  const auto filled = TypeParam::Filled();
  const auto ends = TypeParam::Ends();
  // The test stops here when the last end and the golden length disagree, since every later
  // expectation is built from these ends.
  ASSERT_EQ(ends.back().end, golden.size());

  // Cuts run from 0 to one byte short of the whole record, so no cut holds every field.
  for (size_t cut = 0; cut < golden.size(); ++cut) {
    // Starts from a new record's defaults and copies only the fields whose end is at or before the
    // cut. For IcmpCase, a cut at 10 takes reserved (end 4) and id (end 8) and keeps interval (end
    // 12) and every later field at its default.
    auto expected = NewFields<Record>(TypeParam::kList);
    for (const auto& field : ends) {
      if (field.end <= cut) field.copy(expected, filled);
    }
    persist::LeReader reader(std::span<const uint8_t>(golden.data(), cut));
    // Starts true so the check below shows that ParseRecord itself clears it.
    bool complete = true;
    const auto fields = ParseRecord<Record>(reader, TypeParam::kList, &complete);
    EXPECT_EQ(fields, expected) << "cut at " << cut;
    EXPECT_FALSE(complete) << "cut at " << cut;
    // The reader must also stand at the end of the cut bytes, so a partial trailing field leaves
    // nothing unread.
    EXPECT_TRUE(reader.AtEnd()) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace velmora::engine
