// Parsing configuration files: the written form, what a reader makes of the format's corners,
// and files that round-trip, are refused when damaged, and are replaced whole.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/persist/atomic_file.h"
#include "plugins/update/settings/pcf_file.h"
#include "testsupport/temp_root.h"

namespace velmora::update {
namespace {

// The URL holds '&', '=' and placeholders, and the rules hold '=', to show values stored as they
// stand.
const PcfSettings kSample{"http://dyn.example/update?host=###HOST###&ip=###IP###", true, "<br>",
                          {"good=OK", "badauth=CRITICAL", "nochg=ERROR"}};

TEST(PcfFile, WrittenFormIsOneEntryALineInFixedOrder) {
  EXPECT_EQ(WritePcf(kSample),
            "URL:=http://dyn.example/update?host=###HOST###&ip=###IP###;\r\n"
            "BASIC_AUTHORIZATION:=true;\r\n"
            "TOKEN_LINE:=<br>;\r\n"
            "PARSE_PARAM1:=good=OK;\r\n"
            "PARSE_PARAM2:=badauth=CRITICAL;\r\n"
            "PARSE_PARAM3:=nochg=ERROR;\r\n");
  // Default settings still write all three fixed keys; no rule means no PARSE_PARAM entry.
  EXPECT_EQ(WritePcf(PcfSettings{}), "URL:=;\r\nBASIC_AUTHORIZATION:=false;\r\nTOKEN_LINE:=;\r\n");
}

TEST(PcfFile, WrittenFormReadsBack) {
  // A written form reads back equal because the line break after each semicolon is trimmed off as
  // part of the next entry.
  EXPECT_EQ(ReadPcf(WritePcf(kSample)), kSample);
  EXPECT_EQ(ReadPcf(WritePcf(PcfSettings{})), PcfSettings{});
}

struct ReadCase {
  const char* name;
  std::string text;
  PcfSettings expected;
};

// Each case pairs a text with the settings ReadPcf gives for it; an expected {} means nothing
// known was found. A comment runs only to the next semicolon, and lower-case keys and "URL " match
// nothing. A written value holding ';' is cut there, and its tail "y=2" is dropped as an entry
// without ":=".
std::vector<ReadCase> ReadCases() {
  return {
      {"CommentEndsAtTheNextSemicolon", "' a comment URL:=http://c/;URL:=http://a/;", {"http://a/", false, "", {}}},
      {"CommentAfterBlanks", "  \r\n'BASIC_AUTHORIZATION:=true;TOKEN_LINE:=x", {"", false, "x", {}}},
      {"DuplicateKeyTakesTheFirst", "URL:=http://first/;URL:=http://second/;", {"http://first/", false, "", {}}},
      {"RuleNumberTwoMissingEndsTheRules", "PARSE_PARAM1:=a=OK;PARSE_PARAM3:=c=OK;", {"", false, "", {"a=OK"}}},
      {"EmptyRuleEndsTheRules", "PARSE_PARAM1:=a=OK;PARSE_PARAM2:= \t;PARSE_PARAM3:=c=OK;", {"", false, "", {"a=OK"}}},
      {"RulesNeedNotStandInOrder", "PARSE_PARAM2:=b=ERROR;PARSE_PARAM1:=a=OK;", {"", false, "", {"a=OK", "b=ERROR"}}},
      {"NoRuleOneMeansNoRules", "PARSE_PARAM2:=b=OK;", {"", false, "", {}}},
      {"LowerCaseKeysAreNotKnown", "url:=http://a/;basic_authorization:=true;Token_Line:=x;parse_param1:=a=OK;", {}},
      {"OnlyExactlyTrueSetsBasic", "BASIC_AUTHORIZATION:=TRUE;", {}},
      {"TrueSetsBasic", "BASIC_AUTHORIZATION:= true\n;", {"", true, "", {}}},
      {"EntriesAndValuesAreTrimmed", " \t\r\nURL:= \t http://a/ \n;\r\n TOKEN_LINE:= <br> ;", {"http://a/", false, "<br>", {}}},
      {"ValueKeepsTextAfterASecondAssign", "URL:=http://a/?k:=v", {"http://a/?k:=v", false, "", {}}},
      {"EntryWithoutAssignIsIgnored", "just words;URL:=http://a/", {"http://a/", false, "", {}}},
      {"SemicolonInAValueCutsIt", WritePcf({"http://a/?x=1;y=2", false, "", {}}), {"http://a/?x=1", false, "", {}}},
      {"KeyKeepsItsInnerBlanks", "URL :=http://a/;", {}},
  };
}

TEST(PcfFile, ReaderHandlesTheFormatsCorners) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPcf(c.text), c.expected);
  }
}

TEST(PcfFile, ReaderKeepsEveryPairInOrderAndFindsTheFirst) {
  PcfReader reader;
  EXPECT_FALSE(reader.Parse(""));
  // The quoted C entry is a comment, leaving three pairs; both A pairs are kept and Value returns
  // the first.
  ASSERT_TRUE(reader.Parse("A:=1;B:=2;A:=3;'C:=4"));
  EXPECT_EQ(reader.Pairs().size(), 3u);
  EXPECT_EQ(reader.Value("A"), "1");
  EXPECT_EQ(reader.Value("C"), "");
  EXPECT_EQ(ReadPcf(""), std::nullopt);
}

class PcfFiles : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return root.path() + "/" + name; }
  void Write(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  velmora::testing::TempMachineRoot root;
};

TEST_F(PcfFiles, SavedFileLoadsBackWithTheSameSettings) {
  const std::string path = Path("account.pcf");
  ASSERT_TRUE(SavePcfFile(path, kSample));
  EXPECT_EQ(persist::ReadTextFile(path), WritePcf(kSample));
  EXPECT_EQ(LoadPcfFile(path), kSample);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // With the file-type bits masked off, the mode must be owner read and write only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PcfFiles, SavingReplacesTheOldFileWhole) {
  const std::string path = Path("account.pcf");
  // The 4000-byte file is longer than the new written form, so any leftover tail would show in the
  // comparison below.
  Write(path, std::string(4000, 'x'));
  ASSERT_TRUE(SavePcfFile(path, PcfSettings{}));
  EXPECT_EQ(persist::ReadTextFile(path), WritePcf(PcfSettings{}));
  // A path inside a directory that does not exist cannot be written, and the save reports false.
  EXPECT_FALSE(SavePcfFile(Path("missing/account.pcf"), kSample));
}

TEST_F(PcfFiles, DamagedFilesAreRefused) {
  // Each damaged file is written to the same path in turn and must load as nullopt: no pairs, a
  // zero byte, or kMaxPcfFileBytes + 16 bytes.
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"Empty", ""},
      {"NoEntry", "this is not a configuration"},
      {"OnlyComments", "'one;'two;"},
      {"ZeroByte", std::string("URL:=http://a/\0;", 16)},
      {"TooLarge", "URL:=http://a/;'" + std::string(kMaxPcfFileBytes, 'x')},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("damaged.pcf");
    Write(path, c.bytes);
    EXPECT_EQ(LoadPcfFile(path), std::nullopt);
  }
  EXPECT_EQ(LoadPcfFile(Path("absent.pcf")), std::nullopt);
  // Just below the cap is still read.
  const std::string big = "URL:=http://a/;'" + std::string(kMaxPcfFileBytes - 16, 'x');
  // The prefix is 16 bytes, so this file is exactly kMaxPcfFileBytes long and still loads.
  Write(Path("big.pcf"), big);
  EXPECT_EQ(LoadPcfFile(Path("big.pcf")), (PcfSettings{"http://a/", false, "", {}}));
}

}  // namespace
}  // namespace velmora::update
