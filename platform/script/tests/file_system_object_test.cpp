// Scripting.FileSystemObject: text files written and read by scripts, and the errors they meet.
#include <gtest/gtest.h>

#include "platform/persist/atomic_file.h"
#include "platform/script/tests/script_fixture.h"
#include "testsupport/temp_root.h"

namespace velmora::script::testing {
namespace {

class FileSystemObjectTest : public ::testing::Test {
 protected:
  // The script with "DIR" replaced by the test's folder, after the usual opening lines.
  std::string Script(const std::string& body) const {
    std::string text = "Const ForReading = 1, ForWriting = 2, ForAppending = 8\n"
                       "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n" +
                       body;
    for (size_t pos; (pos = text.find("DIR")) != std::string::npos;) text.replace(pos, 3, root_.path());
    return text;
  }

  velmora::testing::TempMachineRoot root_;
};

TEST_F(FileSystemObjectTest, WritesAppendsAndReadsTextFiles) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(R"(
p = "DIR/notes.txt"
Out fso.FileExists(p), fso.FolderExists("DIR"), fso.FolderExists(p), fso.FileExists("DIR")
Set t = fso.CreateTextFile(p)
t.WriteLine "first"
t.Write "second"
t.Close
Set t = fso.OpenTextFile(p, ForAppending)
t.WriteLine
t.WriteLine "third"
t.Close
Out fso.FileExists(p)
Set t = fso.OpenTextFile(p, ForReading)
Do Until t.AtEndOfStream
  Out t.ReadLine
Loop
t.Close
Set t = fso.OpenTextFile(p)
Out Len(t.ReadAll), t.AtEndOfStream
t.Close)")))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "False|True|False|False|True|first|second|third|19|True");
  EXPECT_EQ(persist::ReadTextFile(root_.path() + "/notes.txt"), "first\nsecond\nthird\n");
}

TEST_F(FileSystemObjectTest, ReadsWindowsLineEndsAndOverwrites) {
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/in.txt", std::string("one\r\ntwo\r\n\r\nlast")));
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(R"(
Set t = fso.OpenTextFile("DIR/in.txt")
Do Until t.AtEndOfStream
  Out "[" & t.ReadLine & "]"
Loop
Set t = fso.OpenTextFile("DIR/in.txt", ForWriting)
t.Write "replaced"
t.Close
Set t = fso.OpenTextFile("DIR/new.txt", ForWriting, True)
t.Close
fso.DeleteFile "DIR/new.txt"
Out fso.FileExists("DIR/new.txt"))")))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "[one]|[two]|[]|[last]|False");
  EXPECT_EQ(persist::ReadTextFile(root_.path() + "/in.txt"), "replaced");
}

struct FileErrorCase {
  const char* name;
  const char* statement;
  int32_t number;
};

class FileErrors : public FileSystemObjectTest, public ::testing::WithParamInterface<FileErrorCase> {};

TEST_P(FileErrors, RaiseTheLanguagesNumbers) {
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/exists.txt", std::string("x")));
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/empty.txt", std::string()));
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(std::string("On Error Resume Next\n") + GetParam().statement + "\nOut Err.Number")))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), std::to_string(GetParam().number));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileErrors,
    ::testing::Values(
        FileErrorCase{"OpenMissingFile", "Set t = fso.OpenTextFile(\"DIR/missing.txt\")", 53},
        FileErrorCase{"AppendToMissingFileWithoutCreate", "Set t = fso.OpenTextFile(\"DIR/missing.txt\", 8)", 53},
        FileErrorCase{"OpenInMissingFolder", "Set t = fso.OpenTextFile(\"DIR/nofolder/x.txt\", 2, True)", 76},
        FileErrorCase{"CreateWithoutOverwrite", "Set t = fso.CreateTextFile(\"DIR/exists.txt\", False)", 58},
        FileErrorCase{"OpenAFolder", "Set t = fso.OpenTextFile(\"DIR\")", 70},
        FileErrorCase{"BadMode", "Set t = fso.OpenTextFile(\"DIR/exists.txt\", 3)", 5},
        FileErrorCase{"ReadPastEnd", "Set t = fso.OpenTextFile(\"DIR/exists.txt\")\nx = t.ReadLine\nx = t.ReadLine",
                      62},
        FileErrorCase{"ReadAllOfEmptyFile", "Set t = fso.OpenTextFile(\"DIR/empty.txt\")\nx = t.ReadAll", 62},
        FileErrorCase{"WriteToReadingStream", "Set t = fso.OpenTextFile(\"DIR/exists.txt\")\nt.Write \"x\"", 54},
        FileErrorCase{"ReadFromWritingStream", "Set t = fso.CreateTextFile(\"DIR/new.txt\")\nx = t.ReadLine", 54},
        FileErrorCase{"UseAfterClose", "Set t = fso.OpenTextFile(\"DIR/exists.txt\")\nt.Close\nx = t.ReadLine", 52},
        FileErrorCase{"DeleteMissingFile", "fso.DeleteFile \"DIR/missing.txt\"", 53},
        FileErrorCase{"UnknownMember", "fso.CopyFile \"DIR/exists.txt\", \"DIR/copy.txt\"", 438},
        FileErrorCase{"MissingArgument", "x = fso.FileExists()", 450}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace velmora::script::testing
