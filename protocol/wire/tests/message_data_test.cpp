// Reading fields out of message data never reaches past the message's own length.
#include <gtest/gtest.h>

#include "protocol/wire/message_data.h"

namespace velmora::wire {
namespace {

using Bytes = std::vector<uint8_t>;

// Kind 2, code 4, carrying the given bytes as data.
ProtocolMessage WithData(const Bytes& data) { return ProtocolMessage(2, 4, data); }

// identifier is expected from any 1 to 4 data bytes; u32 only when at least four are present.
struct IdentifierCase {
  Bytes data;
  std::optional<uint32_t> identifier;
  std::optional<uint32_t> u32;
};

class MessageDataIdentifier : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(MessageDataIdentifier, ReadsAtMostTheFirstFourBytes) {
  const auto& c = GetParam();
  EXPECT_EQ(ReadIdentifier(WithData(c.data)), c.identifier);
  EXPECT_EQ(ReadU32Data(WithData(c.data)), c.u32);
}

// Little-endian: {0x05, 0x01, 0x02} reads as 0x020105, and a fifth byte is ignored. Empty data
// yields neither field.
INSTANTIATE_TEST_SUITE_P(
    Data, MessageDataIdentifier,
    ::testing::Values(IdentifierCase{{}, std::nullopt, std::nullopt},
                      IdentifierCase{{0x05}, 5u, std::nullopt},
                      IdentifierCase{{0x05, 0x01, 0x02}, 0x020105u, std::nullopt},
                      IdentifierCase{{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu, 0xFFFFFFFFu},
                      IdentifierCase{{0x01, 0x02, 0x03, 0x04, 0x05}, 0x04030201u, 0x04030201u}));

TEST(MessageData, TextsEndWithTheDataOrItsFirstZero) {
  // DataText keeps embedded zeros, while the zero-terminated form stops at the first zero or at
  // the end of the data.
  EXPECT_EQ(DataText(WithData({'a', 0, 'b'})), std::string("a\0b", 3));
  EXPECT_EQ(ZeroTerminatedDataText(WithData({'a', 'b', 0, 'c'})), "ab");
  EXPECT_EQ(ZeroTerminatedDataText(WithData({'a', 'b'})), "ab");
  EXPECT_EQ(DataText(ProtocolMessage(2, 4)), "");
}

TEST(MessageData, BuildsLittleEndianFields) {
  // 0x00010304 becomes 04 03 01 00, lowest byte first; text data gets no terminating zero.
  EXPECT_EQ(U32Data(0x00010304), (Bytes{0x04, 0x03, 0x01, 0x00}));
  EXPECT_EQ(TextData("ab"), (Bytes{'a', 'b'}));
}

}  // namespace
}  // namespace velmora::wire
