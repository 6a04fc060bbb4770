/*
 * Checks the physical-address helpers. DecodeMacText turns hexadecimal text into bytes and leaves
 * its output untouched when it refuses the text. MacText writes bytes back as upper-case digits.
 * PhysicalAddressOf takes an interface row's hardware address, giving none for all zeros and at
 * most 8 bytes for a longer one.
 */
#include <gtest/gtest.h>

#include "plugins/common/net_interface/physical_address.h"

namespace velmora::net_interface {
namespace {

using Bytes = std::vector<uint8_t>;

struct DecodeCase {
  std::string text;
  bool decodes;
  Bytes bytes;
};

class DecodeMacTextCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeMacTextCases, Decodes) {
  // The 0xEE byte shows whether a refused text left the output as it was; a successful decode must
  // replace it completely.
  Bytes out{0xEE};
  EXPECT_EQ(DecodeMacText(GetParam().text, out), GetParam().decodes);
  EXPECT_EQ(out, GetParam().decodes ? GetParam().bytes : Bytes{0xEE});
}

// "00" and "" both decode to no bytes, while "0000" keeps its two zero bytes. 126 digits (63
// bytes) decode and 128 do not, so the length limit lies between them.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeMacTextCases,
    ::testing::Values(DecodeCase{"0200000A0B01", true, {0x02, 0x00, 0x00, 0x0A, 0x0B, 0x01}},
                      DecodeCase{"0200000a0b01", true, {0x02, 0x00, 0x00, 0x0A, 0x0B, 0x01}},
                      DecodeCase{"00", true, {}},          // no physical address
                      DecodeCase{"", true, {}},            // the same
                      DecodeCase{"0000", true, {0, 0}},    // two zero bytes stay two bytes
                      DecodeCase{"0200000A0B0", false, {}},  // 11 digits
                      DecodeCase{"02:00:00:0A:0B:01", false, {}},
                      DecodeCase{"0G", false, {}},
                      DecodeCase{std::string(126, 'F'), true, Bytes(63, 0xFF)},
                      DecodeCase{std::string(128, 'F'), false, {}}));

TEST(MacText, WritesUpperCaseDigitsTwoPerByte) {
  EXPECT_EQ(MacText(Bytes{0x02, 0xab, 0x0c, 0xFF}), "02AB0CFF");
  EXPECT_EQ(MacText(Bytes{}), "");
}

TEST(PhysicalAddressOf, AllZeroIsNoneAndLongAddressesAreCut) {
  netif::Interface row;
  row.hardwareAddress = Bytes(6, 0);
  EXPECT_TRUE(PhysicalAddressOf(row).empty());
  row.hardwareAddress = Bytes(20, 0x11);
  // A 20-byte address comes back as its first 8 bytes.
  EXPECT_EQ(PhysicalAddressOf(row), Bytes(8, 0x11));
  row.hardwareAddress = {0, 0, 0, 0, 0, 1};
  // One nonzero byte is enough for the address to count as present.
  EXPECT_EQ(PhysicalAddressOf(row), row.hardwareAddress);
}

}  // namespace
}  // namespace velmora::net_interface
