#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_changes.h"
#include "testsupport/fifo_in_place.h"
#include "testsupport/temp_root.h"

namespace velmora::registry {
namespace {

using Code = Status::Code;

TEST(Registry, CreateWriteReadEnumerateDelete) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "Software\\Orrwick Software\\Velmora", key).ok());
  ASSERT_TRUE(key.SetString("ServerPort", "42555").ok());
  ASSERT_TRUE(key.SetDword("Count", 3).ok());
  ASSERT_TRUE(key.SetBinary("Blob", {1, 2}).ok());
  Key sub;
  ASSERT_TRUE(key.CreateSubKey("Source", sub).ok());

  Key reopened;
  ASSERT_TRUE(Key::Open(HiveId::LocalMachine, "SOFTWARE\\orrwick software\\velmora", reopened).ok());
  std::string text;
  uint32_t count = 0;
  std::vector<uint8_t> blob;
  EXPECT_TRUE(reopened.GetString("serverport", text).ok());
  EXPECT_EQ(text, "42555");
  EXPECT_TRUE(reopened.GetDword("Count", count).ok());
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(reopened.GetBinary("Blob", blob).ok());
  EXPECT_EQ(blob, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(reopened.GetDword("ServerPort", count).code(), Code::WrongType);
  EXPECT_EQ(reopened.GetString("Missing", text).code(), Code::NotFound);

  std::vector<std::string> names;
  ASSERT_TRUE(reopened.ValueNames(names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"ServerPort", "Count", "Blob"}));
  ASSERT_TRUE(reopened.SubKeyNames(names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"Source"}));

  ASSERT_TRUE(reopened.DeleteValue("COUNT").ok());
  EXPECT_EQ(reopened.GetDword("Count", count).code(), Code::NotFound);
  EXPECT_EQ(reopened.DeleteValue("Count").code(), Code::NotFound);

  ASSERT_TRUE(Key::DeleteTree(HiveId::LocalMachine, "Software\\Orrwick Software").ok());
  EXPECT_EQ(Key::Open(HiveId::LocalMachine, "Software\\Orrwick Software\\Velmora\\Source", sub).code(),
            Code::NotFound);
}

TEST(Registry, HivesAreSeparateFilesUnderTheMachineRoot) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::ClassesRoot, "Source.RemoteObj", key).ok());
  EXPECT_EQ(HiveFile(HiveId::ClassesRoot), root.path() + "/etc/velmora/classes.reg");
  EXPECT_EQ(Key::Open(HiveId::LocalMachine, "Source.RemoteObj", key).code(), Code::NotFound);
  EXPECT_TRUE(Key::Open(HiveId::ClassesRoot, "Source.RemoteObj", key).ok());
}

TEST(Registry, MissingKeyAndInvalidPath) {
  testing::TempMachineRoot root;
  Key key;
  EXPECT_EQ(Key::Open(HiveId::LocalMachine, "Nothing\\Here", key).code(), Code::NotFound);
  EXPECT_EQ(Key::Create(HiveId::LocalMachine, "A\\\\B", key).code(), Code::InvalidName);
}

TEST(Registry, DamagedFileIsAClearErrorAndIsNotOverwritten) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "A", key).ok());
  const std::string file = HiveFile(HiveId::LocalMachine);
  { std::ofstream(file, std::ios::app) << "\"orphan\"=dword:zz\n"; }
  Key again;
  const Status read = Key::Open(HiveId::LocalMachine, "A", again);
  EXPECT_EQ(read.code(), Code::Corrupt);
  EXPECT_NE(read.message().find(file), std::string::npos) << read.message();
  EXPECT_NE(read.message().find("line"), std::string::npos) << read.message();
  EXPECT_EQ(key.SetString("x", "y").code(), Code::Corrupt);
  std::ifstream in(file);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("orphan"), std::string::npos);
}

// A FIFO in a hive file's place (which would hold a reader opening it until a writer comes) is
// refused at once by readers and writers, with the file named; once a hive file is back, it is
// read again.
TEST(Registry, AHiveThatIsNotARegularFileIsRefusedWithoutBlocking) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::ClassesRoot, "CLSID\\A", key).ok());
  ASSERT_TRUE(key.SetString("", "module").ok());
  const std::string file = HiveFile(HiveId::ClassesRoot);
  {
    testing::FifoInPlace fifo(file);
    ASSERT_TRUE(fifo.ok());
    Status read, written;
    EXPECT_TRUE(fifo.FinishesWithin(
        [&] {
          Key again;
          read = Key::Open(HiveId::ClassesRoot, "CLSID\\A", again);
          written = key.SetString("other", "value");
        },
        std::chrono::seconds(10)));
    for (const Status& status : {read, written}) {
      EXPECT_EQ(status.code(), Code::IoError);
      EXPECT_EQ(status.message(), "registry file " + file + " is not a regular file");
    }
  }
  ASSERT_TRUE(Key::Create(HiveId::ClassesRoot, "CLSID\\B", key).ok());
  Key again;
  EXPECT_TRUE(Key::Open(HiveId::ClassesRoot, "CLSID\\B", again).ok());
}

std::string Read(const Key& key, const char* name) {
  std::string value;
  return key.GetString(name, value).ok() ? value : "<missing>";
}

// Readers keep the parsed file until its inode, size or modification time changes: a lookup
// does not read and parse the file again, yet every real change is seen.
TEST(Registry, ReadsUseTheParsedFileUntilTheFileChanges) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "A", key).ok());
  ASSERT_TRUE(key.SetString("x", "one").ok());
  const std::string file = HiveFile(HiveId::LocalMachine);
  ASSERT_EQ(Read(key, "x"), "one");
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  // Rewritten in place with the same size and modification time: not a change the cache sees,
  // so the earlier parse still answers.
  std::string text = persist::ReadTextFile(file).value();
  const size_t at = text.find("\"one\"");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 5, "\"two\"");
  {
    std::fstream out(file, std::ios::in | std::ios::out);
    out << text;
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(Read(key, "x"), "one");

  // Replaced by another file (a new inode), even of the same size within the same second.
  text.replace(at, 5, "\"six\"");
  ASSERT_TRUE(persist::WriteFileAtomic(file, text, 0644));
  EXPECT_EQ(Read(key, "x"), "six");

  // Grown in place.
  { std::ofstream(file, std::ios::app) << "\"y\"=\"new\"\n"; }
  EXPECT_EQ(Read(key, "y"), "new");
}

// Two processes each write their own values many times at once; every value survives.
TEST(Registry, ConcurrentWritersFromTwoProcessesKeepBothValues) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "Shared", key).ok());
  constexpr int kWrites = 60;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
        if (!key.SetDword(name, static_cast<uint32_t>(i)).ok()) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> names;
  ASSERT_TRUE(key.ValueNames(names).ok());
  EXPECT_EQ(names.size(), 2u * kWrites);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kWrites; ++i) {
      uint32_t v = 0;
      EXPECT_TRUE(key.GetDword("p" + std::to_string(c) + "_" + std::to_string(i), v).ok());
      EXPECT_EQ(v, static_cast<uint32_t>(i));
    }
  }
}

// What is derived from the registry is kept while the count stands: it must move with every
// change of a hive file, whoever makes it, and stand still while the registry is only read.
TEST(RegistryChanges, TheCountMovesWithEveryChangeOfAHiveFileAndOnlyThen) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "Software\\Test", key).ok());
  uint64_t count = ChangeCount();
  std::string text;
  EXPECT_EQ(key.GetString("Missing", text).code(), Code::NotFound);
  EXPECT_EQ(ChangeCount(), count);

  ASSERT_TRUE(key.SetString("Value", "1").ok());
  EXPECT_NE(ChangeCount(), count);
  count = ChangeCount();
  EXPECT_EQ(ChangeCount(), count);

  // Another process replacing a hive file does what this does.
  Hive hive;
  ASSERT_TRUE(ReadHive(HiveId::ClassesRoot, hive).ok());
  ASSERT_TRUE(persist::WriteFileAtomic(HiveFile(HiveId::ClassesRoot), hive.Serialise("HKEY_CLASSES_ROOT")));
  EXPECT_NE(ChangeCount(), count);
  count = ChangeCount();

  ASSERT_EQ(::unlink(HiveFile(HiveId::LocalMachine).c_str()), 0);
  EXPECT_NE(ChangeCount(), count);
  count = ChangeCount();

  {
    testing::TempMachineRoot other;  // another machine root: another registry
    EXPECT_NE(ChangeCount(), count);
  }
  EXPECT_NE(ChangeCount(), count);
}

// No folder to watch: nothing derived may be kept, so the count moves at every read.
TEST(RegistryChanges, WithoutARegistryFolderTheCountMovesAtEveryRead) {
  testing::TempMachineRoot root;
  const uint64_t first = ChangeCount();
  EXPECT_NE(ChangeCount(), first);
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "Software\\Test", key).ok());
  const uint64_t watched = ChangeCount();
  EXPECT_EQ(ChangeCount(), watched);
}

// With an event loop the watch is read there, not at every lookup: a change leaves the count as
// it was until the loop, woken by the descriptor, has read the watch. (In a child process: the
// loop's way is for good once taken.)
int ChangesReadByALoop(Key& key) {
  const int watch = ChangeWatchDescriptor();
  if (watch < 0) return 1;
  const uint64_t count = ChangeCount();
  if (!key.SetString("Value", "2").ok()) return 2;
  if (ChangeCount() != count) return 3;  // a lookup made no read of its own
  pollfd ready{watch, POLLIN, 0};
  if (::poll(&ready, 1, 5000) != 1) return 4;
  ReadChangeWatch();
  if (ChangeCount() == count) return 5;
  const uint64_t read = ChangeCount();
  ReadChangeWatch();  // nothing new
  return ChangeCount() == read ? 0 : 6;
}

TEST(RegistryChanges, AnEventLoopReadsTheWatchInsteadOfEveryLookup) {
  testing::TempMachineRoot root;
  Key key;
  ASSERT_TRUE(Key::Create(HiveId::LocalMachine, "Software\\Test", key).ok());
  EXPECT_EXIT(std::exit(ChangesReadByALoop(key)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora::registry
