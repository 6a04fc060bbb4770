// The high-availability notices as the console reads them, whole, short and damaged.
#include "protocol/ha/ha_notices.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::ha {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(HaNotices, TheModeIsTheLowByteSignExtended) {
  const struct {
    Bytes data;
    std::optional<int32_t> mode;
  } cases[] = {
      {{2, 0, 0, 0}, 2}, {{3, 1, 0, 0}, 3}, {{0xFF, 0, 0, 0}, -1}, {{4, 0, 0}, std::nullopt}, {{}, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ReadHaModeNotice(c.data), c.mode) << c.data.size();
}

TEST(HaNotices, TargetStatesNeedTheWholeNameTheirLengthPromises) {
  const auto read = ReadTargetStateNotice(Bytes{1, 5, 0, 0, 0, 'w', 'e', 'b', 0, 'x'});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->connected, 1);
  EXPECT_EQ(read->name, "web");  // up to its zero
  const auto empty = ReadTargetStateNotice(Bytes{0, 0, 0, 0, 0});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "");
  for (const Bytes& damaged :
       {Bytes{}, Bytes{1}, Bytes{1, 4, 0, 0, 0, 'w', 'e', 'b'}, Bytes{1, 0xFF, 0xFF, 0xFF, 0xFF}}) {
    EXPECT_FALSE(ReadTargetStateNotice(damaged)) << damaged.size();
  }
}

// What the service sends is laid out as the console reads it, byte for byte.
TEST(HaNotices, WrittenNoticesHaveTheirLayoutAndReadBack) {
  EXPECT_EQ(WriteHaModeNotice(4), (Bytes{4, 0, 0, 0}));
  EXPECT_EQ(ReadHaModeNotice(WriteHaModeNotice(2)), 2);
  EXPECT_EQ(WriteTargetStateNotice({kTargetConnected, "web"}), (Bytes{1, 3, 0, 0, 0, 'w', 'e', 'b'}));
  const auto read = ReadTargetStateNotice(WriteTargetStateNotice({0, "mail server"}));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->connected, 0);
  EXPECT_EQ(read->name, "mail server");
}

}  // namespace
}  // namespace velmora::ha
