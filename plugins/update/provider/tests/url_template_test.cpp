/*
 * Checks the URL template helpers by input and expected output: a table of percent-encoding cases,
 * placeholder substitution for single values and lists, replacement that never rescans inserted
 * text, and appending an encoded query value.
 */
#include "plugins/update/provider/url_template.h"

#include <gtest/gtest.h>

namespace velmora::provider {
namespace {

struct EncodeCase {
  std::string value;
  std::string encoded;
};

// Lets gtest print a failing case by its input value alone, quoted, instead of the struct's raw
// bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.value); }

class PercentEncodes : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncodes, EverythingButUnreservedCharacters) {
  EXPECT_EQ(PercentEncode(GetParam().value), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PercentEncodes,
    ::testing::Values(EncodeCase{"AZaz09-._~", "AZaz09-._~"}, EncodeCase{"203.0.113.7", "203.0.113.7"},
                      EncodeCase{"a b", "a%20b"}, EncodeCase{"p&ss=x?y#z", "p%26ss%3Dx%3Fy%23z"},
                      EncodeCase{"100%", "100%25"}, EncodeCase{"a,b/c:d@e+f", "a%2Cb%2Fc%3Ad%40e%2Bf"},
                      EncodeCase{"\r\n", "%0D%0A"}, EncodeCase{std::string("\0\x7f\xff", 3), "%00%7F%FF"},
                      EncodeCase{"caf\xc3\xa9", "caf%C3%A9"}, EncodeCase{"", ""}));

TEST(Substitute, ReplacesEveryOccurrenceWithTheEncodedValue) {
  EXPECT_EQ(Substitute("http://h/?a=###IP###&b=###IP###", kIpPlaceholder, "198.51.100.20"),
            "http://h/?a=198.51.100.20&b=198.51.100.20");
  // '&' becomes %26 and '=' becomes %3D, so the value cannot add an admin key to the query.
  EXPECT_EQ(Substitute("http://h/?u=###USERNAME###", kUserNamePlaceholder, "me&admin=1"), "http://h/?u=me%26admin%3D1");
  EXPECT_EQ(Substitute("http://h/?x=1", kIpPlaceholder, "1.2.3.4"), "http://h/?x=1");
}

TEST(Substitute, DoesNotSearchTheInsertedTextAgain) {
  // A value that looks like a placeholder cannot be taken for one, encoded or not.
  EXPECT_EQ(ReplaceLiteral("<###HOST###>", kHostPlaceholder, "###HOST###"), "<###HOST###>");
  // The inserted %23 sequences cannot match ###IP###, so the template's own placeholder is left
  // for its own call.
  EXPECT_EQ(Substitute("h=###HOST###&ip=###IP###", kHostPlaceholder, "###IP###"), "h=%23%23%23IP%23%23%23&ip=###IP###");
}

TEST(Substitute, JoinsListsWithCommasAfterEncodingEachElement) {
  EXPECT_EQ(JoinEncoded({}), "");
  EXPECT_EQ(JoinEncoded({"a.example.org"}), "a.example.org");
  EXPECT_EQ(JoinEncoded({"a.example.org", "b,c", "d e"}), "a.example.org,b%2Cc,d%20e");
  EXPECT_EQ(Substitute("id=###ID###", kIdPlaceholder, std::vector<std::string>{"12", "34"}), "id=12,34");
}

TEST(Substitute, AppendsEncodedQueryValues) {
  std::string url = "http://h/?a=1";
  AppendQueryValue(url, "&mx=", "mx.example.org&x=y");
  EXPECT_EQ(url, "http://h/?a=1&mx=mx.example.org%26x%3Dy");
}

}  // namespace
}  // namespace velmora::provider
