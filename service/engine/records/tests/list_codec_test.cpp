/*
 * Tests the list file codec: ListEncoder and DecodeList round-trip ICMP checks, and damaged files
 * yield only their whole records together with a damage text. Expected files are assembled from a
 * hex count and records encoded one by one with WriteFields, so the layout checked is the count
 * followed by the records and nothing else. Records are compared through their field snapshots.
 */
#include "service/engine/records/list_codec.h"

#include <gtest/gtest.h>

#include "service/engine/records/ddns_account.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/icmp_check.h"
#include "protocol/records/tests/hex.h"

namespace velmora::engine {

using namespace records;
namespace {

using Bytes = std::vector<uint8_t>;
using records::testing::Hex;

// Concatenates byte runs in order, to build a file from a count and encoded records.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

records::IcmpCheckFields Ping(const char* host) {
  records::IcmpCheckFields fields;
  fields.target = records::ByteString::FromText(host);
  return fields;
}

// One record's bytes alone, without a count, as each record follows the one before in a list file.
Bytes Encode(const records::IcmpCheckFields& fields) {
  persist::LeWriter writer;
  WriteFields(writer, fields);
  return writer.Take();
}

// Records are held by shared pointer, so lists are compared through copies of their fields.
template <typename Record>
std::vector<typename Record::Fields> Snapshots(const std::vector<std::shared_ptr<Record>>& list) {
  std::vector<typename Record::Fields> fields;
  for (const auto& record : list) fields.push_back(record->Snapshot());
  return fields;
}

TEST(ListType, NamesTheFileOfEachListAndTellsTheCheckLists) {
  const char* names[] = {"icmp.mon", "http.mon",  "ftp.mon",  "pop3.mon", "imap.mon",
                         "smtp.mon", "ipdet.dat", "ddns.dat", "notif.dat"};
  // Lists 1 to 9 each name a file; only 1 to 6, ICMP through SMTP, are check lists.
  for (uint32_t list = 1; list <= 9; ++list) {
    EXPECT_EQ(ListFileName(static_cast<records::ListType>(list)), names[list - 1]);
    EXPECT_EQ(IsCheckList(static_cast<records::ListType>(list)), list <= 6) << list;
  }
  for (const uint32_t outside : {0u, 10u}) {
    EXPECT_EQ(ListFileName(static_cast<records::ListType>(outside)), "");
    EXPECT_FALSE(IsCheckList(static_cast<records::ListType>(outside)));
  }
}

TEST(ListCodec, WritesTheCountThenTheRecordsAndReadsThemBack) {
  const std::vector<records::IcmpCheckFields> fields = {Ping("a"), Ping("bb"), Ping("ccc")};
  ListEncoder encoder;
  // Append writes the record at once, so a temporary record is enough.
  for (const auto& f : fields) encoder.Append(IcmpCheck(f));
  EXPECT_EQ(encoder.Count(), 3u);
  const Bytes file = std::move(encoder).Finish();
  EXPECT_EQ(file, Join({Hex("03000000"), Encode(fields[0]), Encode(fields[1]), Encode(fields[2])}));

  EXPECT_EQ(Snapshots(DecodeList<IcmpCheck>(file, records::ListType::kIcmp)), fields);
}

TEST(ListCodec, AnEmptyListIsTheCountZeroAlone) {
  // Finish needs an rvalue, and ListEncoder() already is one.
  EXPECT_EQ(ListEncoder().Finish(), Hex("00000000"));
  EXPECT_TRUE(DecodeList<DdnsAccount>(Hex("00000000"), records::ListType::kDdns).empty());
}

// A damaged file yields the whole records it holds and nothing it does not: no defaults stand
// in for records cut short or promised beyond the data.
TEST(ListCodec, ADamagedFileLoadsItsWholeRecordsOnlyAndSaysWhatIsWrong) {
  auto ftp = NewGreetingCheckFields(records::ListType::kFtp);
  ftp.port = 2121;
  ftp.host = records::ByteString::FromText("ftp.example");
  persist::LeWriter record;
  WriteFields(record, ftp);
  // The count promises two records but only one follows, so the second has no bytes at all.
  const Bytes file = Join({Hex("02000000"), record.Bytes()});

  std::string damage;
  const auto list = DecodeList<GreetingCheck>(file, records::ListType::kFtp, &damage);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Snapshot(), ftp);
  // A decoded greeting check takes its list from DecodeList's argument, not from the bytes.
  EXPECT_EQ(list[0]->List(), records::ListType::kFtp);
  EXPECT_EQ(damage, "record 2 of 2 is cut short");
}

// A string longer than the data behind it ends the data: the records after it do not read the
// bytes that follow its length as fields of their own.
TEST(ListCodec, AStringLongerThanTheDataEndsTheList) {
  records::IcmpCheckFields first = Ping("x");
  first.check.id = 5;
  Bytes record = Encode(first);
  // The cut record ends where its target would start, so the bytes placed after it are read as the
  // target.
  record.resize(record.size() - 6);  // drop the target: its length and bytes
  // 64000000 lands where the target's length is read, a length larger than the bytes left, so
  // decoding stops and the last record's bytes are never taken as a record.
  const Bytes file =
      Join({Hex("02000000"), Encode(Ping("whole")), record, Hex("64000000"), Encode(Ping("looks like a record"))});

  std::string damage;
  const auto list = DecodeList<IcmpCheck>(file, records::ListType::kIcmp, &damage);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Snapshot(), Ping("whole"));
  EXPECT_EQ(damage, "record 2 of 2 is cut short");
}

struct CountCase {
  const char* what;
  Bytes file;
  size_t records;
  const char* damage;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }
};

class ListCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ListCount, OnlyAWholeFileReadsWithoutDamage) {
  std::string damage;
  // Each row also pins the damage text exactly, so a changed message in DecodeList means changing
  // these rows.
  EXPECT_EQ(DecodeList<IcmpCheck>(GetParam().file, records::ListType::kIcmp, &damage).size(), GetParam().records);
  EXPECT_EQ(damage, GetParam().damage);
}

// FFFFFFFF is -1 as an i32 and is reported as its unsigned value. The 30 bytes of
// ZeroCountWithRecords are one encoded Ping("a"). Huge holds the largest count accepted with one
// record behind it: decoding stops at record 2 without walking the rest of the count.
INSTANTIATE_TEST_SUITE_P(
    Counts, ListCount,
    ::testing::Values(
        CountCase{"NoData", {}, 0, "the count is cut short"},
        CountCase{"HalfACount", Hex("0100"), 0, "the count is cut short"},
        CountCase{"Empty", Hex("00000000"), 0, ""},
        CountCase{"OneWhole", Join({Hex("01000000"), Encode(Ping("a"))}), 1, ""},
        CountCase{"Negative", Hex("FFFFFFFF"), 0, "the count 4294967295 is out of range"},
        CountCase{"SignBitOnly", Join({Hex("00000080"), Encode(Ping("a"))}), 0,
                  "the count 2147483648 is out of range"},
        CountCase{"CountWithoutRecords", Hex("03000000"), 0, "record 1 of 3 is cut short"},
        CountCase{"BytesAfterTheRecords", Join({Hex("01000000"), Encode(Ping("a")), Hex("00")}), 1,
                  "1 bytes follow the last record"},
        CountCase{"ZeroCountWithRecords", Join({Hex("00000000"), Encode(Ping("a"))}), 0,
                  "30 bytes follow the last record"},
        CountCase{"Huge", Join({Hex("FFFFFF7F"), Encode(records::IcmpCheckFields{})}), 1,
                  "record 2 of 2147483647 is cut short"}),
    [](const auto& test_case) { return std::string(test_case.param.what); });

}  // namespace
}  // namespace velmora::engine
