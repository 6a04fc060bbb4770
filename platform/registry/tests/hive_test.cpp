/*
 * Tests Hive directly, without files: a serialised hive parses back to equal values, the text form
 * is line-based and readable, damaged text is refused with its line named, and DeleteTree, SubKeys
 * and IsValidKeyPath keep to path boundaries and match case-insensitively.
 */
#include <gtest/gtest.h>

#include "platform/registry/hive.h"

namespace velmora::registry {
namespace {

TEST(Hive, SerialiseAndParseRoundTripEveryValueType) {
  Hive hive;
  auto& key = hive.CreateKey("Software\\Orrwick Software\\Velmora");
  key.values.emplace_back("ServerPort", Value::String("42555"));
  // The default value's text carries a quote, a backslash, a newline and a control byte, all of
  // which must come back unchanged.
  key.values.emplace_back("", Value::String("default \"quoted\" \\ back\nline\x01"));
  key.values.emplace_back("Limit", Value::Dword(0xDEADBEEF));
  key.values.emplace_back("Blob", Value::Binary({0, 1, 0xFF}));
  // An empty binary value must survive the round trip too.
  key.values.emplace_back("Empty", Value::Binary({}));
  key.values.emplace_back("Path", Value{ValueType::ExpandString, "$HOME/x", 0, {}});
  const std::string text = hive.Serialise("test");

  Hive parsed;
  std::string error;
  ASSERT_TRUE(Hive::Parse(text, parsed, error)) << error;
  // Lookup ignores case, while the stored path keeps the spelling it was created with.
  const KeyData* back = parsed.FindKey("software\\ORRWICK software\\velmora");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->path, "Software\\Orrwick Software\\Velmora");
  EXPECT_EQ(back->values, key.values);
  // Parents exist as keys of their own.
  EXPECT_NE(parsed.FindKey("Software\\Orrwick Software"), nullptr);
}

TEST(Hive, TextFormIsReadable) {
  Hive hive;
  hive.CreateKey("A\\B").values.emplace_back("Name", Value::String("v"));
  hive.FindKey("A\\B")->values.emplace_back("N", Value::Dword(10));
  const std::string text = hive.Serialise("t");
  // A dword is written as eight lower-case hex digits, so 10 becomes dword:0000000a.
  EXPECT_NE(text.find("[A\\B]\n\"Name\"=\"v\"\n\"N\"=dword:0000000a\n"), std::string::npos);
}

struct DamagedCase {
  const char* name;
  const char* text;
  const char* line;
};

class HiveRefuses : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(HiveRefuses, DamagedTextNamesTheLine) {
  Hive hive;
  std::string error;
  EXPECT_FALSE(Hive::Parse(GetParam().text, hive, error));
  EXPECT_NE(error.find(GetParam().line), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiveRefuses,
    ::testing::Values(DamagedCase{"value_before_key", "\"a\"=\"b\"\n", "line 1"},
                      DamagedCase{"unclosed_key", "[A\n", "line 1"},
                      DamagedCase{"empty_key", "[]\n", "line 1"},
                      DamagedCase{"unquoted_name", "[A]\nname=\"x\"\n", "line 2"},
                      DamagedCase{"unterminated_string", "[A]\n\"n\"=\"abc\n", "line 2"},
                      DamagedCase{"short_dword", "[A]\n; c\n\"n\"=dword:12\n", "line 3"},
                      DamagedCase{"bad_hex", "[A]\n\"n\"=hex:0g\n", "line 2"},
                      DamagedCase{"trailing_comma", "[A]\n\"n\"=hex:01,\n", "line 2"},
                      DamagedCase{"bad_escape", "[A]\n\"n\"=\"\\q\"\n", "line 2"},
                      DamagedCase{"garbage_after_string", "[A]\n\"n\"=\"x\"y\n", "line 2"},
                      DamagedCase{"unknown_type", "[A]\n\"n\"=qword:1\n", "line 2"}),
    [](const auto& tc) { return tc.param.name; });

TEST(Hive, DeleteTreeRemovesDescendantsOnly) {
  Hive hive;
  hive.CreateKey("A\\B\\C");
  hive.CreateKey("A\\BB");
  EXPECT_TRUE(hive.DeleteTree("a\\b"));
  EXPECT_EQ(hive.FindKey("A\\B\\C"), nullptr);
  EXPECT_EQ(hive.FindKey("A\\B"), nullptr);
  // "A\\BB" shares the text "A\\B" but is not below it, so it stays.
  EXPECT_NE(hive.FindKey("A\\BB"), nullptr);
  // A second delete finds nothing and returns false.
  EXPECT_FALSE(hive.DeleteTree("A\\B"));
}

TEST(Hive, SubKeysListsDirectChildrenOnce) {
  Hive hive;
  hive.CreateKey("A\\B\\C");
  hive.CreateKey("A\\D");
  hive.CreateKey("AB");
  // "C" lies two levels down and is not listed; "AB" is not a child of "A" despite the shared
  // prefix.
  EXPECT_EQ(hive.SubKeys("A"), (std::vector<std::string>{"B", "D"}));
  // An empty path lists the top-level keys.
  EXPECT_EQ(hive.SubKeys(""), (std::vector<std::string>{"A", "AB"}));
}

TEST(Hive, KeyPathValidation) {
  EXPECT_TRUE(IsValidKeyPath("Software\\X"));
  // Leading and trailing separators are accepted, while an empty segment between two separators is
  // not.
  EXPECT_TRUE(IsValidKeyPath("\\Software\\X\\"));
  EXPECT_FALSE(IsValidKeyPath("A\\\\B"));
  EXPECT_FALSE(IsValidKeyPath("A\nB"));
  EXPECT_FALSE(IsValidKeyPath("A]B"));
}

}  // namespace
}  // namespace velmora::registry
