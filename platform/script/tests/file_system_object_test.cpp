// Scripting.FileSystemObject: text files written and read by scripts, and the errors they meet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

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
  EXPECT_EQ(host.Output(), "False|True|False|False|True|first|second|third|22|True");
  // Lines end as the language ends them.
  EXPECT_EQ(persist::ReadTextFile(root_.path() + "/notes.txt"), "first\r\nsecond\r\nthird\r\n");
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

// A log written line by line and read back whole, split at the language's line ends; lines
// skipped and blank lines written.
TEST_F(FileSystemObjectTest, ALogWrittenWithWriteLineSplitsAtCrLf) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(R"(
p = "DIR/events.log"
Set t = fso.CreateTextFile(p)
t.WriteLine "10:00 New IP detected 203.0.113.7"
t.WriteLine "10:05 DDNS update OK"
t.WriteBlankLines 2
t.WriteLine "10:10 ICMP check failed"
t.Close
Set t = fso.OpenTextFile(p, ForReading)
lines = Split(t.ReadAll, vbCrLf)
t.Close
Out UBound(lines), lines(0), lines(1), lines(2), lines(4), lines(5)
Set t = fso.OpenTextFile(p)
t.SkipLine
t.SkipLine
Out "[" & t.ReadLine & "]"
t.SkipLine
Out t.ReadLine, t.AtEndOfStream
t.Close
Set t = fso.OpenTextFile(p, ForAppending)
t.WriteBlankLines 0
t.Close
Out Len(fso.OpenTextFile(p).ReadAll))")))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(),
            "5|10:00 New IP detected 203.0.113.7|10:05 DDNS update OK||10:10 ICMP check failed||[]|"
            "10:10 ICMP check failed|True|86");
  EXPECT_EQ(persist::ReadTextFile(root_.path() + "/events.log"),
            "10:00 New IP detected 203.0.113.7\r\n10:05 DDNS update OK\r\n\r\n\r\n10:10 ICMP check failed\r\n");
}

struct PathNameCase {
  const char* expression;
  const char* expected;
};

class PathNames : public ::testing::TestWithParam<PathNameCase> {};

// The path-name members take texts apart without looking at the disk.
TEST_P(PathNames, TakePathsApart) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(std::string("Set fso = CreateObject(\"Scripting.FileSystemObject\")\nOut \"[\" & ") +
                        GetParam().expression + " & \"]\""))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), std::string("[") + GetParam().expected + "]");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathNames,
    ::testing::Values(PathNameCase{"fso.GetFileName(\"/var/log/velmora.log\")", "velmora.log"},
                      PathNameCase{"fso.GetFileName(\"/var/log/\")", "log"},
                      PathNameCase{"fso.GetFileName(\"notes.txt\")", "notes.txt"},
                      PathNameCase{"fso.GetFileName(\"/\")", ""},
                      PathNameCase{"fso.GetFileName(\"\")", ""},
                      PathNameCase{"fso.GetExtensionName(\"/var/log/velmora.log\")", "log"},
                      PathNameCase{"fso.GetExtensionName(\"archive.tar.gz\")", "gz"},
                      PathNameCase{"fso.GetExtensionName(\"/etc/hosts\")", ""},
                      PathNameCase{"fso.GetExtensionName(\"/a.d/file\")", ""},
                      PathNameCase{"fso.GetParentFolderName(\"/var/log/velmora.log\")", "/var/log"},
                      PathNameCase{"fso.GetParentFolderName(\"/var/log/\")", "/var"},
                      PathNameCase{"fso.GetParentFolderName(\"/var\")", "/"},
                      PathNameCase{"fso.GetParentFolderName(\"/\")", ""},
                      PathNameCase{"fso.GetParentFolderName(\"notes.txt\")", ""},
                      PathNameCase{"fso.GetParentFolderName(\"logs/notes.txt\")", "logs"},
                      PathNameCase{"fso.BuildPath(\"/var/log\", \"velmora.log\")", "/var/log/velmora.log"},
                      PathNameCase{"fso.BuildPath(\"/var/log/\", \"velmora.log\")", "/var/log/velmora.log"},
                      PathNameCase{"fso.BuildPath(\"/var/log/\", \"/velmora.log\")", "/var/log/velmora.log"},
                      PathNameCase{"fso.BuildPath(\"logs\", \"a/b.txt\")", "logs/a/b.txt"},
                      PathNameCase{"fso.BuildPath(\"\", \"b.txt\")", "b.txt"}),
    [](const auto& testCase) { return "Case" + std::to_string(testCase.index); });

TEST_F(FileSystemObjectTest, GetFileAndGetFolderTellWhatIsOnDisk) {
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/b.log", std::string("12345")));
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/a.log", std::string("")));
  ASSERT_EQ(::mkdir((root_.path() + "/archive").c_str(), 0755), 0);
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(R"(
Set f = fso.GetFile("DIR/b.log")
Out f.Name, f.Size, f.Path = "DIR/b.log", f & "", f.ParentFolder.Path = "DIR", VarType(f.DateLastModified)
Out Abs(DateDiff("s", f.DateLastModified, Now)) < 120
Set d = fso.GetFolder("DIR/")
Out d.Name = fso.GetFileName("DIR"), d.Path = "DIR", d.Files.Count, d.SubFolders.Count
names = ""
For Each x In d.Files
  names = names & x.Name & "=" & x.Size & " "
Next
Out names, d.Files("b.log").Size, d.SubFolders.Item("archive").Name
Set d = fso.CreateFolder("DIR/archive/2024")
Out d.Name, fso.FolderExists("DIR/archive/2024"), fso.GetFolder("DIR/archive").SubFolders.Count
fso.GetFile("DIR/a.log").Delete
Out fso.FileExists("DIR/a.log"), fso.GetFolder("DIR").Files.Count)")))
      << host.ErrorSummary();
  const std::string root = root_.path();
  EXPECT_EQ(host.Output(), "b.log|5|True|" + root + "/b.log|True|7|True|True|True|2|1|a.log=0 b.log=5 |5|archive|"
                           "2024|True|1|False|1");
}

// CopyFile and MoveFile: one file, into a folder, by wildcard, and over an existing file.
TEST_F(FileSystemObjectTest, CopyFileAndMoveFileKeepTheLanguagesRules) {
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/one.log", std::string("one"), 0600));
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/two.log", std::string("two")));
  ASSERT_TRUE(persist::WriteFileAtomic(root_.path() + "/keep.txt", std::string("keep")));
  ASSERT_EQ(::mkdir((root_.path() + "/backup").c_str(), 0755), 0);
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(R"(
fso.CopyFile "DIR/one.log", "DIR/copy.log"
fso.CopyFile "DIR/two.log", "DIR/copy.log"
fso.CopyFile "DIR/*.log", "DIR/backup"
fso.CopyFile "DIR/keep.txt", "DIR/backup/"
Out fso.OpenTextFile("DIR/copy.log").ReadAll, fso.GetFolder("DIR/backup").Files.Count
fso.MoveFile "DIR/copy.log", "DIR/moved.log"
Set archive = fso.CreateFolder("DIR/archive")
fso.MoveFile "DIR/backup/*.txt", "DIR/archive/"
Out fso.FileExists("DIR/copy.log"), fso.OpenTextFile("DIR/moved.log").ReadAll, archive.Files.Count
Out fso.GetFolder("DIR/backup").Files.Count)")))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "two|4|False|two|1|3");
  EXPECT_EQ(persist::ReadTextFile(root_.path() + "/backup/one.log"), "one");
  EXPECT_EQ(persist::ReadTextFile(root_.path() + "/archive/keep.txt"), "keep");
  // A copy is no more open to others than its source.
  struct stat st {};
  ASSERT_EQ(::stat((root_.path() + "/backup/one.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(FileSystemObjectTest, TemporaryNamesAndSpecialFolders) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(R"(
Set re = New RegExp
re.Pattern = "^rad[0-9A-F]{5}\.tmp$"
Out re.Test(fso.GetTempName), fso.FileExists(fso.GetTempName)
Out fso.GetSpecialFolder(0).Path, fso.GetSpecialFolder(1).Path, fso.GetSpecialFolder(2) & ""
Set env = CreateObject("WScript.Shell").Environment("PROCESS")
env("TMPD" & "IR") = "DIR/tmp"  ' the name split: the test puts its folder where the script has the three letters
Out fso.GetSpecialFolder(2).Path)")))
      << host.ErrorSummary();
  const char* tmp = std::getenv("TMPDIR");
  const std::string temporary = tmp && *tmp ? tmp : "/tmp";
  EXPECT_EQ(host.Output(), "True|False|" + root_.path() + "|" + root_.path() + "/usr/bin|" + temporary + "|" +
                               root_.path() + "/tmp");
}

// The format arguments (Unicode, TristateTrue, ASCII) are taken and change nothing: text files
// are read and written as UTF-8.
TEST_F(FileSystemObjectTest, TextFilesAreUtf8WhateverTheFormatArgumentSays) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(Script(R"(
Set t = fso.CreateTextFile("DIR/unicode.txt", True, True)
t.Write "grün"
t.Close
Set t = fso.OpenTextFile("DIR/tristate.txt", ForWriting, True, -1)
t.Write "grün"
t.Close
Set t = fso.OpenTextFile("DIR/unicode.txt", ForReading, False, 0)
Out t.ReadAll, fso.GetFile("DIR/unicode.txt").Size, fso.GetFile("DIR/tristate.txt").Size)")))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "grün|5|5");
  EXPECT_EQ(persist::ReadTextFile(root_.path() + "/tristate.txt"), "gr\xC3\xBCn");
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
        FileErrorCase{"UnknownMember", "Set d = fso.GetDrive(\"DIR\")", 438},
        FileErrorCase{"SkipPastEnd", "Set t = fso.OpenTextFile(\"DIR/exists.txt\")\nt.SkipLine\nt.SkipLine", 62},
        FileErrorCase{"NegativeBlankLines", "Set t = fso.CreateTextFile(\"DIR/new.txt\")\nt.WriteBlankLines -1", 5},
        FileErrorCase{"GetMissingFile", "Set f = fso.GetFile(\"DIR/missing.txt\")", 53},
        FileErrorCase{"GetFileInMissingFolder", "Set f = fso.GetFile(\"DIR/nofolder/x.txt\")", 76},
        FileErrorCase{"GetFileOfAFolder", "Set f = fso.GetFile(\"DIR\")", 53},
        FileErrorCase{"GetMissingFolder", "Set f = fso.GetFolder(\"DIR/nofolder\")", 76},
        FileErrorCase{"CreateExistingFolder", "Set f = fso.CreateFolder(\"DIR\")", 58},
        FileErrorCase{"CreateFolderOverAFile", "Set f = fso.CreateFolder(\"DIR/exists.txt\")", 58},
        FileErrorCase{"CreateFolderInMissingFolder", "Set f = fso.CreateFolder(\"DIR/no/sub\")", 76},
        FileErrorCase{"CopyMissingFile", "fso.CopyFile \"DIR/missing.txt\", \"DIR/copy.txt\"", 53},
        FileErrorCase{"CopyWithoutOverwrite", "fso.CopyFile \"DIR/empty.txt\", \"DIR/exists.txt\", False", 58},
        FileErrorCase{"CopyOntoItself", "fso.CopyFile \"DIR/exists.txt\", \"DIR/exists.txt\"", 70},
        FileErrorCase{"CopyOntoAFolder", "fso.CopyFile \"DIR/exists.txt\", \"DIR\"", 70},
        FileErrorCase{"CopyIntoMissingFolder", "fso.CopyFile \"DIR/exists.txt\", \"DIR/nofolder/\"", 76},
        FileErrorCase{"CopyWildcardMatchingNothing", "fso.CopyFile \"DIR/*.none\", \"DIR/\"", 53},
        FileErrorCase{"MoveOntoAnExistingFile", "fso.MoveFile \"DIR/empty.txt\", \"DIR/exists.txt\"", 58},
        FileErrorCase{"MoveMissingFile", "fso.MoveFile \"DIR/missing.txt\", \"DIR/moved.txt\"", 53},
        FileErrorCase{"MoveIntoMissingFolder", "fso.MoveFile \"DIR/exists.txt\", \"DIR/nofolder/x.txt\"", 76},
        FileErrorCase{"UnknownSpecialFolder", "Set f = fso.GetSpecialFolder(3)", 5},
        FileErrorCase{"DeleteThroughAGoneFile", "Set f = fso.GetFile(\"DIR/empty.txt\")\nf.Delete\nf.Delete", 53},
        FileErrorCase{"MissingArgument", "x = fso.FileExists()", 450}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What README.md's "What it does not do" says scripts cannot do here, each with the error it
// raises: a change to the engine that the README does not follow fails here.
INSTANTIATE_TEST_SUITE_P(
    NotDoneHere, FileErrors,
    ::testing::Values(
        FileErrorCase{"CdoMessage", "Set o = CreateObject(\"CDO.Message\")", 429},
        FileErrorCase{"WinHttpRequest", "Set o = CreateObject(\"WinHttp.WinHttpRequest.5.1\")", 429},
        FileErrorCase{"XmlDocument", "Set o = CreateObject(\"MSXML2.DOMDocument.6.0\")", 429},
        FileErrorCase{"WmiLocator", "Set o = CreateObject(\"WbemScripting.SWbemLocator\")", 429},
        FileErrorCase{"WmiMoniker", "Set o = GetObject(\"winmgmts:\\\\.\\root\\cimv2\")", 429},
        FileErrorCase{"Outlook", "Set o = CreateObject(\"Outlook.Application\")", 429},
        FileErrorCase{"Adodb", "Set o = CreateObject(\"ADODB.Connection\")", 429},
        FileErrorCase{"WScriptNetwork", "Set o = CreateObject(\"WScript.Network\")", 429},
        FileErrorCase{"ShellRegRead", "x = CreateObject(\"WScript.Shell\").RegRead(\"HKLM\\Software\\x\")", 438},
        FileErrorCase{"ShellLogEvent", "CreateObject(\"WScript.Shell\").LogEvent 0, \"x\"", 438},
        FileErrorCase{"ShellPopup", "x = CreateObject(\"WScript.Shell\").Popup(\"x\")", 438},
        FileErrorCase{"ShellSpecialFolders", "x = CreateObject(\"WScript.Shell\").SpecialFolders(\"Desktop\")", 438},
        FileErrorCase{"ServerXmlHttpIsThere", "Set o = CreateObject(\"MSXML2.ServerXMLHTTP\")", 0},
        FileErrorCase{"XmlHttpIsThere", "Set o = CreateObject(\"MSXML2.XMLHTTP\")", 0},
        FileErrorCase{"SetLocaleUnitedStates", "x = SetLocale(\"en-US\") + SetLocale(1033)", 0},
        FileErrorCase{"SetLocaleGerman", "x = SetLocale(\"de-DE\")", 5},
        FileErrorCase{"SetLocaleGermanById", "x = SetLocale(1031)", 5},
        FileErrorCase{"CurrencyType", "x = CCur(1)", 13},
        FileErrorCase{"ByteWiseLength", "x = LenB(\"ab\")", 13},
        FileErrorCase{"GetDrive", "Set d = fso.GetDrive(\"DIR\")", 438},
        FileErrorCase{"GetDriveName", "x = fso.GetDriveName(\"DIR\")", 438},
        FileErrorCase{"Drives", "Set d = fso.Drives", 438},
        FileErrorCase{"CopyFolder", "fso.CopyFolder \"DIR\", \"DIR/copy\"", 438},
        FileErrorCase{"DeleteFolder", "fso.DeleteFolder \"DIR/none\"", 438},
        FileErrorCase{"MoveFolder", "fso.MoveFolder \"DIR/none\", \"DIR/moved\"", 438},
        FileErrorCase{"GetBaseName", "x = fso.GetBaseName(\"DIR/exists.txt\")", 438},
        FileErrorCase{"GetAbsolutePathName", "x = fso.GetAbsolutePathName(\".\")", 438},
        FileErrorCase{"GetFileVersion", "x = fso.GetFileVersion(\"DIR/exists.txt\")", 438},
        FileErrorCase{"GetStandardStream", "Set s = fso.GetStandardStream(1)", 438},
        FileErrorCase{"FileCopy", "fso.GetFile(\"DIR/exists.txt\").Copy \"DIR/copy.txt\"", 438},
        FileErrorCase{"FileMove", "fso.GetFile(\"DIR/exists.txt\").Move \"DIR/moved.txt\"", 438},
        FileErrorCase{"FileOpenAsTextStream", "Set t = fso.GetFile(\"DIR/exists.txt\").OpenAsTextStream", 438},
        FileErrorCase{"FileAttributes", "x = fso.GetFile(\"DIR/exists.txt\").Attributes", 438},
        FileErrorCase{"FileDateCreated", "x = fso.GetFile(\"DIR/exists.txt\").DateCreated", 438},
        FileErrorCase{"FileDateLastAccessed", "x = fso.GetFile(\"DIR/exists.txt\").DateLastAccessed", 438},
        FileErrorCase{"FileType", "x = fso.GetFile(\"DIR/exists.txt\").Type", 438},
        FileErrorCase{"FileShortName", "x = fso.GetFile(\"DIR/exists.txt\").ShortName", 438},
        FileErrorCase{"FileShortPath", "x = fso.GetFile(\"DIR/exists.txt\").ShortPath", 438},
        FileErrorCase{"FileRename", "fso.GetFile(\"DIR/exists.txt\").Name = \"renamed.txt\"", 438},
        FileErrorCase{"FolderAttributes", "x = fso.GetFolder(\"DIR\").Attributes", 438},
        FileErrorCase{"FolderDateCreated", "x = fso.GetFolder(\"DIR\").DateCreated", 438},
        FileErrorCase{"FolderDateLastAccessed", "x = fso.GetFolder(\"DIR\").DateLastAccessed", 438},
        FileErrorCase{"FolderType", "x = fso.GetFolder(\"DIR\").Type", 438},
        FileErrorCase{"FolderShortName", "x = fso.GetFolder(\"DIR\").ShortName", 438},
        FileErrorCase{"FolderShortPath", "x = fso.GetFolder(\"DIR\").ShortPath", 438},
        FileErrorCase{"FolderRename", "fso.GetFolder(\"DIR\").Name = \"renamed\"", 438},
        FileErrorCase{"FolderDelete", "fso.GetFolder(\"DIR\").Delete", 438},
        FileErrorCase{"FolderCopy", "fso.GetFolder(\"DIR\").Copy \"DIR/copy\"", 438},
        FileErrorCase{"FolderMove", "fso.GetFolder(\"DIR\").Move \"DIR/moved\"", 438},
        FileErrorCase{"FolderSize", "x = fso.GetFolder(\"DIR\").Size", 438},
        FileErrorCase{"FolderIsRootFolder", "x = fso.GetFolder(\"DIR\").IsRootFolder", 438},
        FileErrorCase{"FolderCreateTextFile", "Set t = fso.GetFolder(\"DIR\").CreateTextFile(\"new.txt\")", 438},
        FileErrorCase{"StreamRead", "x = fso.OpenTextFile(\"DIR/exists.txt\").Read(1)", 438},
        FileErrorCase{"StreamSkip", "fso.OpenTextFile(\"DIR/exists.txt\").Skip 1", 438},
        FileErrorCase{"StreamLine", "x = fso.OpenTextFile(\"DIR/exists.txt\").Line", 438},
        FileErrorCase{"StreamColumn", "x = fso.OpenTextFile(\"DIR/exists.txt\").Column", 438},
        FileErrorCase{"StreamAtEndOfLine", "x = fso.OpenTextFile(\"DIR/exists.txt\").AtEndOfLine", 438}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace velmora::script::testing
