// The console's list changes and their list files: every change that is answered is already in
// its list file, changes waiting together are written once, and a change whose list file cannot
// be written is not made at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"
#include "testsupport/text_count.h"

namespace velmora::engine {
namespace {

using Data = std::vector<uint8_t>;
using records::ListType;

// One kind of item per case: how the console sends it, how it is addressed, how it is named.
struct AccountCase {
  using Record = DdnsAccount;
  static constexpr ListType kList = ListType::kDdns;
  // Accounts are addressed by the id the list gives them: 1, 2, ... in the order added.
  static Data Request(int n, const std::string& name, bool withId) {
    auto f = Account(1, 1, name);
    if (withId) f.id = static_cast<uint32_t>(n);
    return Bytes(f);
  }
  static uint32_t Identifier(int n) { return static_cast<uint32_t>(n); }
  static std::string Name(const Record& r) { return r.GetName().value_or("?"); }
  static constexpr size_t kJobsOfAddAndModify = 2;  // each updates the account at once
};

struct IcmpCase {
  using Record = IcmpCheck;
  static constexpr ListType kList = ListType::kIcmp;
  static Data Request(int n, const std::string& name, bool withId) {
    auto f = Icmp(name, 1, true);  // paused: no run is queued by an add or a modify
    if (withId) f.check.id = static_cast<uint32_t>(n);
    return Bytes(f);
  }
  static uint32_t Identifier(int n) { return static_cast<uint32_t>(n); }
  static std::string Name(const Record& r) { return r.CopyTarget().value_or("?"); }
  static constexpr size_t kJobsOfAddAndModify = 0;
};

struct NotifierCase {
  using Record = NotificationMethod;
  static constexpr ListType kList = ListType::kNotification;
  // Methods are addressed by their plug-in id.
  static Data Request(int n, const std::string& name, bool) { return Bytes(Notifier(static_cast<uint32_t>(n), name)); }
  static uint32_t Identifier(int n) { return static_cast<uint32_t>(n); }
  static std::string Name(const Record& r) { return r.GetName().value_or("?"); }
  static constexpr size_t kJobsOfAddAndModify = 0;
};

template <typename Case>
class EngineListSaves : public ::testing::Test {
 protected:
  std::string File() { return f.settings.GetDataFolder() + std::string(records::ListFileName(Case::kList)); }

  // The names in the list file as it stands.
  std::vector<std::string> NamesInFile() {
    std::vector<std::string> names;
    const auto bytes = persist::ReadFile(File());
    if (!bytes) return {"(no file)"};
    for (const auto& record : DecodeList<typename Case::Record>(*bytes, Case::kList))
      names.push_back(Case::Name(*record));
    return names;
  }

  // The records the console would be sent, in list order.
  std::vector<Data> Listed() {
    std::vector<Data> records;
    size_t cursor = 0;
    Data data;
    while (f.engine.GetListItem(Case::kList, cursor, data)) {
      records.push_back(data);
      ++cursor;
    }
    return records;
  }

  size_t QueuedJobs() {
    return EngineFixture::Drain(f.icmp).size() + EngineFixture::Drain(f.ddns).size() +
           EngineFixture::Drain(f.notifications).size();
  }

  EngineFixture f;
};

using Cases = ::testing::Types<AccountCase, IcmpCase, NotifierCase>;
TYPED_TEST_SUITE(EngineListSaves, Cases);

// The file is read back after every change and before the next one: nothing waits for a timer,
// deletes included, so a crash after the answer never brings back what the console changed.
TYPED_TEST(EngineListSaves, EveryAnsweredChangeIsInTheListFileAtOnce) {
  auto& engine = this->f.engine;
  constexpr ListType list = TypeParam::kList;
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(1, "first", false)));
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"first"}));
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(2, "second", false)));
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"first", "second"}));

  ASSERT_TRUE(engine.ModifyListItem(list, TypeParam::Request(1, "changed", true)));
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"changed", "second"}));

  ASSERT_TRUE(engine.DeleteListItem(list, TypeParam::Identifier(2)));
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"changed"}));
  EXPECT_FALSE(this->f.listsChanged.Get(list));  // nothing left for the save timer
}

// The list file's name taken by a folder: the atomic rename fails, even for root. Refused
// changes leave the list, its ids and the queues as they were and are logged once each; once the
// file can be written again, the same changes go through.
TYPED_TEST(EngineListSaves, AChangeThatCannotBeSavedIsNotMade) {
  auto& engine = this->f.engine;
  constexpr ListType list = TypeParam::kList;
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(1, "first", false)));
  this->QueuedJobs();
  const auto before = this->Listed();
  ASSERT_EQ(::unlink(this->File().c_str()), 0);
  ASSERT_EQ(::mkdir(this->File().c_str(), 0700), 0);

  EXPECT_FALSE(engine.AddListItem(list, TypeParam::Request(2, "second", false)));
  EXPECT_FALSE(engine.ModifyListItem(list, TypeParam::Request(1, "changed", true)));
  EXPECT_FALSE(engine.DeleteListItem(list, TypeParam::Identifier(1)));

  EXPECT_EQ(this->Listed(), before);
  EXPECT_EQ(this->QueuedJobs(), 0u);
  EXPECT_FALSE(this->f.listsChanged.Get(list));
  const std::string log = this->f.LogText();
  const std::string refusal = "A console's change to " + std::string(records::ListFileName(list)) + " was not made: ";
  EXPECT_EQ(testing::CountOf(log, refusal), 3u) << log;
  EXPECT_NE(log.find(this->File()), std::string::npos) << log;

  ASSERT_EQ(::rmdir(this->File().c_str()), 0);
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(2, "second", false)));
  // The refused add took no id: the item is numbered as if it had never been tried.
  uint32_t lastId = 0;
  engine.WithList(list, [&](auto& items) { lastId = items.Entries().back().id; });
  EXPECT_EQ(lastId, 2u);
  EXPECT_TRUE(engine.ModifyListItem(list, TypeParam::Request(1, "changed", true)));
  EXPECT_TRUE(engine.DeleteListItem(list, TypeParam::Identifier(2)));
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"changed"}));
}

// Changes made with a ticket wait in memory: the file and the queues see none of them until one
// write takes them all, later ones built on earlier ones; each is then saved, and asking again
// writes nothing more.
TYPED_TEST(EngineListSaves, ChangesWaitingTogetherAreWrittenOnceForAll) {
  auto& engine = this->f.engine;
  constexpr ListType list = TypeParam::kList;
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(1, "first", false)));
  this->QueuedJobs();

  ChangeTicket added, modified, deleted;
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(2, "second", false), &added));
  ASSERT_TRUE(engine.ModifyListItem(list, TypeParam::Request(2, "second changed", true), &modified));
  ASSERT_TRUE(engine.DeleteListItem(list, TypeParam::Identifier(1), &deleted));
  for (const ChangeTicket* t : {&added, &modified, &deleted}) EXPECT_TRUE(t->Waiting());
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"first"}));
  EXPECT_EQ(this->QueuedJobs(), 0u);

  engine.SaveWaitingChanges();
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"second changed"}));
  EXPECT_EQ(this->QueuedJobs(), TypeParam::kJobsOfAddAndModify);
  const Data file = *persist::ReadFile(this->File());
  ASSERT_EQ(::unlink(this->File().c_str()), 0);
  for (ChangeTicket* t : {&added, &modified, &deleted}) {
    EXPECT_FALSE(t->Waiting());
    EXPECT_TRUE(t->Save());
  }
  EXPECT_FALSE(persist::ReadFile(this->File()).has_value());  // saved already: nothing written again
  ASSERT_TRUE(persist::WriteFileAtomic(this->File(), file));

  // A change waiting when its list is written for another reason (the save tick) is saved by it.
  ChangeTicket third;
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(3, "third", false), &third));
  this->f.listsChanged.Set(list);
  engine.OnSaveTimer();
  EXPECT_FALSE(third.Waiting());
  EXPECT_TRUE(third.Save());
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"second changed", "third"}));
}

// One write carrying several changes fails: every one of them is taken back, the last first, so
// the list, its ids and the queues are what the file holds; the log says so once; none is saved,
// and each ticket carries the cause.
TYPED_TEST(EngineListSaves, AWriteThatFailsTakesBackEveryChangeItCarried) {
  auto& engine = this->f.engine;
  constexpr ListType list = TypeParam::kList;
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(1, "first", false)));
  this->QueuedJobs();
  const auto before = this->Listed();

  ChangeTicket tickets[4];
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(2, "second", false), &tickets[0]));
  ASSERT_TRUE(engine.ModifyListItem(list, TypeParam::Request(2, "second changed", true), &tickets[1]));
  ASSERT_TRUE(engine.ModifyListItem(list, TypeParam::Request(1, "first changed", true), &tickets[2]));
  ASSERT_TRUE(engine.DeleteListItem(list, TypeParam::Identifier(1), &tickets[3]));
  ASSERT_EQ(::unlink(this->File().c_str()), 0);
  ASSERT_EQ(::mkdir(this->File().c_str(), 0700), 0);

  EXPECT_EQ(tickets[0].FailureReason(), "");  // still waiting: nothing to tell yet
  engine.SaveWaitingChanges();
  for (ChangeTicket& t : tickets) {
    EXPECT_FALSE(t.Waiting());
    EXPECT_FALSE(t.Save());
    // Each ticket tells why, for its answer: the cause the log names.
    EXPECT_NE(t.FailureReason().find("Is a directory"), std::string::npos) << t.FailureReason();
  }
  EXPECT_EQ(this->Listed(), before);
  EXPECT_EQ(this->QueuedJobs(), 0u);
  EXPECT_FALSE(this->f.listsChanged.Get(list));
  const std::string log = this->f.LogText();
  EXPECT_EQ(
      testing::CountOf(log, "4 console changes to " + std::string(records::ListFileName(list)) + " were not made: "),
      1u)
      << log;

  ASSERT_EQ(::rmdir(this->File().c_str()), 0);
  ASSERT_TRUE(engine.AddListItem(list, TypeParam::Request(2, "second", false)));
  uint32_t lastId = 0;
  engine.WithList(list, [&](auto& items) { lastId = items.Entries().back().id; });
  EXPECT_EQ(lastId, 2u);
  EXPECT_EQ(this->NamesInFile(), (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace velmora::engine
