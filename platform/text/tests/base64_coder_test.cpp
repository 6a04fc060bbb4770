/*
 * Checks the Base64 encoder and decoder against fixed vectors, a round trip of every byte value,
 * and a table of decoder inputs that must succeed or fail.
 */
#include <gtest/gtest.h>

#include "platform/text/base64_coder.h"

namespace velmora::text {
namespace {

struct Vector {
  std::string plain;
  std::string encoded;
};

// Prints the plain text, so a failing case names itself in the test output.
void PrintTo(const Vector& v, std::ostream* os) { *os << '"' << v.plain << '"'; }

class Base64Vectors : public ::testing::TestWithParam<Vector> {};

// The test vectors of RFC 4648, section 10.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                           Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                           Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"}));

TEST_P(Base64Vectors, EncodesAndDecodes) {
  EXPECT_EQ(Base64Coder::Encode(GetParam().plain), GetParam().encoded);
  EXPECT_EQ(Base64Coder::Decode(GetParam().encoded), GetParam().plain);
}

TEST(Base64Coder, RoundTripsEveryByteWithoutLineBreaks) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string encoded = Base64Coder::Encode(all);
  // 256 bytes make 85 full groups plus one padded group: 86 groups of 4, which is 344 characters.
  EXPECT_EQ(encoded.size(), 344u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Base64Coder::Decode(encoded), all);
}

struct DecodeCase {
  const char* name;
  std::string input;
  std::optional<std::string> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Base64Decoding : public ::testing::TestWithParam<DecodeCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decoding,
    ::testing::Values(
        DecodeCase{"LineBreaks", "Zm9v\r\nYmFy\r\n", "foobar"},
        DecodeCase{"BlanksAndTabsInsideGroups", " Zm 9v\tYg= =", "foob"},
        DecodeCase{"ControlBytesSevenToThirteen", "\aZ\bm\t9\nv\vY\fm\rF\ry", "foobar"},
        DecodeCase{"AuthPromptUsername", "VXNlcm5hbWU6", "Username:"},
        DecodeCase{"UnpaddedFinalGroupOfTwo", "Zg", "f"},
        DecodeCase{"UnpaddedFinalGroupOfThree", "Zm8", "fo"},
        DecodeCase{"OnlyWhitespace", " \r\n\t", ""},
        DecodeCase{"CharacterOutsideTheAlphabet", "Zm9v!mFy", std::nullopt},
        DecodeCase{"UrlSafeAlphabetIsNotBase64", "-_-_", std::nullopt},
        DecodeCase{"DataAfterPadding", "Zg==Zm9v", std::nullopt},
        DecodeCase{"PaddingInsideAGroup", "Z=9v", std::nullopt},
        DecodeCase{"SingleCharacterLeftOver", "Zm9vY", std::nullopt},
        DecodeCase{"NulByte", std::string("Zm\0v", 4), std::nullopt}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_P(Base64Decoding, Decodes) { EXPECT_EQ(Base64Coder::Decode(GetParam().input), GetParam().expected); }

}  // namespace
}  // namespace velmora::text
