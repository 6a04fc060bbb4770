#include "service/engine/records/list_codec.h"

#include <gtest/gtest.h>

#include "service/engine/records/ddns_account.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/tests/hex.h"

namespace velmora::records {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Hex;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

IcmpCheckFields Ping(const char* host) {
  IcmpCheckFields fields;
  fields.target = ByteString::FromText(host);
  return fields;
}

Bytes Encode(const IcmpCheckFields& fields) {
  persist::LeWriter writer;
  WriteFields(writer, fields);
  return writer.Take();
}

template <typename Record>
std::vector<typename Record::Fields> Snapshots(const std::vector<std::shared_ptr<Record>>& list) {
  std::vector<typename Record::Fields> fields;
  for (const auto& record : list) fields.push_back(record->Snapshot());
  return fields;
}

TEST(ListType, NamesTheFileOfEachListAndTellsTheCheckLists) {
  const char* names[] = {"icmp.mon", "http.mon",  "ftp.mon",  "pop3.mon", "imap.mon",
                         "smtp.mon", "ipdet.dat", "ddns.dat", "notif.dat"};
  for (uint32_t list = 1; list <= 9; ++list) {
    EXPECT_EQ(ListFileName(static_cast<ListType>(list)), names[list - 1]);
    EXPECT_EQ(IsCheckList(static_cast<ListType>(list)), list <= 6) << list;
  }
  for (const uint32_t outside : {0u, 10u}) {
    EXPECT_EQ(ListFileName(static_cast<ListType>(outside)), "");
    EXPECT_FALSE(IsCheckList(static_cast<ListType>(outside)));
  }
}

TEST(ListCodec, WritesTheCountThenTheRecordsAndReadsThemBack) {
  const std::vector<IcmpCheckFields> fields = {Ping("a"), Ping("bb"), Ping("ccc")};
  ListEncoder encoder;
  for (const auto& f : fields) encoder.Append(IcmpCheck(f));
  EXPECT_EQ(encoder.Count(), 3u);
  const Bytes file = std::move(encoder).Finish();
  EXPECT_EQ(file, Join({Hex("03000000"), Encode(fields[0]), Encode(fields[1]), Encode(fields[2])}));

  EXPECT_EQ(Snapshots(DecodeList<IcmpCheck>(file, ListType::kIcmp)), fields);
}

TEST(ListCodec, AnEmptyListIsTheCountZeroAlone) {
  EXPECT_EQ(ListEncoder().Finish(), Hex("00000000"));
  EXPECT_TRUE(DecodeList<DdnsAccount>(Hex("00000000"), ListType::kDdns).empty());
}

TEST(ListCodec, RecordsPromisedBeyondTheDataGetTheDefaultsOfTheirList) {
  auto ftp = GreetingCheck::NewFields(ListType::kFtp);
  ftp.port = 2121;
  ftp.host = ByteString::FromText("ftp.example");
  persist::LeWriter record;
  WriteFields(record, ftp);
  const Bytes file = Join({Hex("02000000"), record.Bytes()});

  const auto list = DecodeList<GreetingCheck>(file, ListType::kFtp);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Snapshot(), ftp);
  EXPECT_EQ(list[1]->Snapshot(), GreetingCheck::NewFields(ListType::kFtp));
  EXPECT_EQ(list[1]->GetPort(), 21);
  EXPECT_EQ(list[1]->List(), ListType::kFtp);
}

// A string longer than the data behind it ends the data: the records after it do not read the
// bytes that follow its length as fields of their own.
TEST(ListCodec, AStringLongerThanTheDataLeavesTheRestOfTheListAtItsDefaults) {
  IcmpCheckFields first = Ping("x");
  first.check.id = 5;
  Bytes record = Encode(first);
  record.resize(record.size() - 6);  // drop the target: its length and bytes
  const Bytes file =
      Join({Hex("02000000"), record, Hex("64000000"), Encode(Ping("looks like a record"))});

  const auto list = DecodeList<IcmpCheck>(file, ListType::kIcmp);
  ASSERT_EQ(list.size(), 2u);
  IcmpCheckFields expected_first;
  expected_first.check.id = 5;
  EXPECT_EQ(list[0]->Snapshot(), expected_first);
  EXPECT_EQ(list[1]->Snapshot(), IcmpCheckFields{});
}

struct CountCase {
  const char* what;
  Bytes file;
  size_t records;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }
};

class ListCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ListCount, IsTakenAsSignedAndBoundedByTheBytesThatFollow) {
  EXPECT_EQ(DecodeList<IcmpCheck>(GetParam().file, ListType::kIcmp).size(), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ListCount,
    ::testing::Values(CountCase{"NoData", {}, 0}, CountCase{"HalfACount", Hex("0100"), 0},
                      CountCase{"Negative", Hex("FFFFFFFF"), 0},
                      CountCase{"NegativeWithRecord", Join({Hex("FEFFFFFF"), Encode(Ping("a"))}),
                                0},
                      CountCase{"CountWithoutRecords", Hex("03000000"), 0},
                      // 28 bytes follow a count of 2^31 - 1: at most 28 records.
                      CountCase{"Huge", Join({Hex("FFFFFF7F"), Encode(IcmpCheckFields{})}), 28}),
    [](const auto& test_case) { return std::string(test_case.param.what); });

}  // namespace
}  // namespace velmora::records
