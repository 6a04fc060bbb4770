// The notices about a listed item as the console reads them, whole, short and damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/records/ddns_account_fields.h"
#include "protocol/records/item_notices.h"
#include "protocol/records/record_data.h"

namespace velmora::records {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ItemNotices, StatusNoticesNeedBothNumbers) {
  const auto read = ReadStatusNotice(Bytes{7, 0, 0, 0, 3, 0, 0, 0, 0xEE});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, 7u);
  EXPECT_EQ(read->status, 3u);
  for (const Bytes& damaged : {Bytes{}, Bytes{7, 0, 0, 0}, Bytes{7, 0, 0, 0, 3, 0, 0}}) {
    EXPECT_FALSE(ReadStatusNotice(damaged)) << damaged.size();
  }
}

TEST(ItemNotices, LastAddressesEndAtTheirZeroOrTheData) {
  const struct {
    Bytes data;
    std::optional<std::string> text;
  } cases[] = {
      {{3, 0, 0, 0, '1', '.', '2', 0, 'x'}, "1.2"},
      {{3, 0, 0, 0, 'a', 'b'}, "ab"},
      {{3, 0, 0, 0}, ""},
      {{3, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto read = ReadLastAddressNotice(c.data);
    ASSERT_EQ(read.has_value(), c.text.has_value()) << c.data.size();
    if (!read) continue;
    EXPECT_EQ(read->methodId, 3u);
    EXPECT_EQ(read->text, *c.text);
  }
}

// What the service sends is laid out as the console reads it, byte for byte.
TEST(ItemNotices, WrittenNoticesHaveTheirLayoutAndReadBack) {
  EXPECT_EQ(WriteStatusNotice({7, 3}), (Bytes{7, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(WriteLastAddressNotice({0x102, "1.2.3.4"}), (Bytes{2, 1, 0, 0, '1', '.', '2', '.', '3', '.', '4', 0}));
  EXPECT_EQ(WriteLastAddressNotice({3, "Error"}).back(), 0);
  const auto status = ReadStatusNotice(WriteStatusNotice({9, 4}));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->id, 9u);
  EXPECT_EQ(status->status, 4u);
  const auto address = ReadLastAddressNotice(WriteLastAddressNotice({5, ""}));
  ASSERT_TRUE(address);
  EXPECT_EQ(address->methodId, 5u);
  EXPECT_EQ(address->text, "");
}

TEST(RecordData, ARecordCutShortKeepsTheDefaultsOfWhatItLacksAndNoDataIsNoRecord) {
  DdnsAccountFields account;
  account.id = 12;
  account.status = 4;
  account.name = ByteString::FromText("home");
  persist::LeWriter writer;
  WriteFields(writer, account);
  Bytes whole = writer.Take();
  EXPECT_EQ(ReadRecordData<DdnsAccountFields>(whole), account);
  const Bytes cut(whole.begin(), whole.begin() + 16);  // up to the id
  const auto partial = ReadRecordData<DdnsAccountFields>(cut);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->id, 12u);
  EXPECT_EQ(partial->status, 1u);
  EXPECT_FALSE(partial->name.HasBytes());
  EXPECT_FALSE(ReadRecordData<DdnsAccountFields>(Bytes{}));
}

}  // namespace
}  // namespace velmora::records
