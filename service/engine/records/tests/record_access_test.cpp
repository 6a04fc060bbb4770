// The accessors the service's workers and lists use, and replacing a stored record's fields.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "service/engine/records/ddns_account.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/http_check.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/notification_method.h"
#include "service/engine/records/record_factory.h"
#include "protocol/records/tests/hex.h"

namespace velmora::engine {

using namespace records;
namespace {

using Bytes = std::vector<uint8_t>;
using records::testing::Hex;

TEST(CheckAccessors, ReadTheirOwnFields) {
  records::IcmpCheckFields icmp;
  // As the assertions below read the aggregate: id 4, interval 7, status failed, failover trigger
  // 1, paused 0, failover key 99; the leading 2 is not read here.
  icmp.check = {2, 4, 7, records::kCheckFailed, 1, 0, 99};
  icmp.ttl = 30;
  icmp.timeout = 3;
  icmp.target = records::ByteString::FromText("10.0.0.1");
  const IcmpCheck ping(icmp);
  EXPECT_EQ(ping.GetId(), 4u);
  EXPECT_EQ(ping.GetInterval(), 7);
  EXPECT_EQ(ping.GetStatus(), records::kCheckFailed);
  EXPECT_TRUE(ping.GetFailoverTrigger());
  EXPECT_FALSE(ping.IsPaused());
  EXPECT_EQ(ping.GetFailoverKey(), 99u);
  EXPECT_EQ(ping.GetTtl(), 30);
  EXPECT_EQ(ping.GetTimeout(), 3);
  EXPECT_EQ(ping.CopyHost(), "10.0.0.1");
  // An ICMP check answers its list without being told it, unlike the greeting check below.
  EXPECT_EQ(ping.List(), records::ListType::kIcmp);

  records::HttpCheckFields http;
  // Paused set and the failover trigger left at its default, the reverse of the ICMP check above.
  http.check.paused = 1;
  http.authMode = 1;
  http.url = records::ByteString::FromText("http://h/");
  http.user = records::ByteString::FromText("ann");
  http.password = records::ByteString::FromText("pw");
  const HttpCheck link(http);
  EXPECT_TRUE(link.IsPaused());
  EXPECT_FALSE(link.GetFailoverTrigger());
  EXPECT_EQ(link.GetAuthMode(), 1u);
  EXPECT_EQ(link.CopyUrl(), "http://h/");
  EXPECT_EQ(link.CopyUser(), "ann");
  EXPECT_EQ(link.CopyPassword(), "pw");

  auto greeting = NewGreetingCheckFields(records::ListType::kPop3);
  greeting.timeout = 12;
  greeting.host = records::ByteString::FromText("pop.example");
  const GreetingCheck pop(records::ListType::kPop3, greeting);
  // The port was not set here: 110 comes from POP3's defaults in NewGreetingCheckFields.
  EXPECT_EQ(pop.GetPort(), 110);
  EXPECT_EQ(pop.GetTimeout(), 12u);
  EXPECT_EQ(pop.CopyHost(), "pop.example");
  EXPECT_EQ(pop.List(), records::ListType::kPop3);
}

TEST(CheckAccessors, SettersChangeOnlyTheirField) {
  IcmpCheck check;
  check.SetId(5);
  check.SetStatus(records::kCheckOk);
  records::IcmpCheckFields expected;
  expected.check.id = 5;
  expected.check.status = records::kCheckOk;
  // Every other field must still match a default IcmpCheckFields, so a setter that touched another
  // field fails this comparison.
  EXPECT_EQ(check.Snapshot(), expected);
}

TEST(CheckAccessors, TextCopiesFailWithoutBytesButNotForATextOfItsZeroAlone) {
  records::HttpCheckFields fields;
  // Empty() holds no bytes and copies as nothing; FromText("") holds only the terminating zero and
  // copies as an empty text; the unset password copies as nothing too.
  fields.url = records::ByteString::Empty();
  fields.user = records::ByteString::FromText("");
  const HttpCheck check(fields);
  EXPECT_EQ(check.CopyUrl(), std::nullopt);
  EXPECT_EQ(check.CopyUser(), "");
  EXPECT_EQ(check.CopyPassword(), std::nullopt);  // unset
}

TEST(PluginItemAccessors, ReadTheirOwnFields) {
  // The blob has a zero in its middle, and GetSettings must return all four bytes without stopping
  // at it.
  const uint8_t blob[] = {1, 2, 0, 3};
  // As read back: plug-in id 0x1234, interval 600, then settings and name.
  const IpDetectionMethod method(
      {0, 0x1234, 600, records::ByteString::FromBytes(blob), records::ByteString::FromText("Router")});
  EXPECT_EQ(method.GetProviderId(), 0x1234u);
  EXPECT_EQ(method.GetInterval(), 600);
  EXPECT_EQ(method.GetSettings(), Bytes(std::begin(blob), std::end(blob)));
  EXPECT_EQ(method.GetName(), "Router");

  // As read back: plug-in id 0x40, method id 0x1234, id 3, update enabled 1, status 2, unset
  // settings, name, account type.
  DdnsAccount account({0, 0x40, 0x1234, 3, 1, 2, ByteString(), records::ByteString::FromText("home"),
                       records::ByteString::FromText("DynDns")});
  EXPECT_EQ(account.GetProviderId(), 0x40u);
  EXPECT_EQ(account.GetMethodId(), 0x1234u);
  EXPECT_EQ(account.GetId(), 3u);
  EXPECT_EQ(account.GetStatus(), 2u);
  EXPECT_TRUE(account.IsUpdateEnabled());
  // Unset settings give nothing, not an empty vector.
  EXPECT_EQ(account.GetSettings(), std::nullopt);
  EXPECT_EQ(account.GetName(), "home");
  account.SetUpdateEnabled(false);
  account.SetId(8);
  account.SetStatus(4);
  EXPECT_FALSE(account.IsUpdateEnabled());
  // SetUpdateEnabled(false) stores 0 in the field itself, not only in what IsUpdateEnabled
  // answers.
  EXPECT_EQ(account.Snapshot().updateEnabled, 0);
  EXPECT_EQ(account.GetId(), 8u);
  EXPECT_EQ(account.GetStatus(), 4u);

  // The name is left unset; only the plug-in id and settings are read back.
  const NotificationMethod notifier({0, 0x77, records::ByteString::FromBytes(blob), ByteString()});
  EXPECT_EQ(notifier.GetProviderId(), 0x77u);
  EXPECT_EQ(notifier.GetSettings(), Bytes(std::begin(blob), std::end(blob)));
}

TEST(MethodChangedFlag, IsSetInNewAndReadRecordsAndByEveryReplace) {
  IpDetectionMethod method;
  EXPECT_TRUE(method.IsChanged());
  method.SetChanged(false);
  EXPECT_FALSE(method.IsChanged());
  // The record's own snapshot changes no field, yet Replace still sets the flag: it marks the
  // method changed without comparing.
  method.Replace(method.Snapshot());
  EXPECT_TRUE(method.IsChanged());

  const Bytes data = Hex("00000000 05000000 FFFFFFFF FFFFFFFF");
  persist::LeReader reader(data);
  // A record made by ReadRecord starts changed like a new one, so its first take reports a change.
  const auto read = ReadRecord<NotificationMethod>(reader, records::ListType::kNotification);
  EXPECT_TRUE(read->IsChanged());
  read->SetChanged(false);
  read->Replace({});
  EXPECT_TRUE(read->IsChanged());
}

// A worker takes the settings and clears the flag in one step: a change made while it takes is
// never lost, and the last settings it took are the newest.
TEST(MethodChangedFlag, AChangeMadeDuringATakeIsTakenNextTime) {
  IpDetectionMethod method;
  // A new method is changed, so the first take reports it; its settings are unset, so nothing is
  // copied.
  auto take = method.TakeSettings(false);
  EXPECT_TRUE(take.changed);
  EXPECT_FALSE(take.settings) << "a new method holds no settings record";
  // The first take cleared the flag.
  EXPECT_FALSE(method.TakeSettings(false).changed);
  EXPECT_TRUE(method.TakeSettings(true).changed) << "another item's worker always takes them";

  constexpr int kChanges = 20000;
  // Each change carries its own number as settings text, so the bytes of the last take show which
  // Replace it saw.
  auto withSetting = [&](int n) {
    auto fields = method.Snapshot();
    const auto text = std::to_string(n);
    fields.settings = records::ByteString::FromBytes(Bytes(text.begin(), text.end()));
    return fields;
  };
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int n = 1; n <= kChanges; ++n) method.Replace(withSetting(n));
    done = true;
  });
  Bytes seen;
  for (bool last = false; !last;) {
    // done is read before the take, so the loop ends only after a take that began after the
    // writer's last Replace; any change not yet taken is taken then.
    last = done.load();
    take = method.TakeSettings(false);
    // Only a take that reports a change carries settings; an unchanged take must not overwrite
    // what was seen.
    if (take.changed) seen = take.settings.value_or(Bytes{});
  }
  writer.join();
  const auto text = std::to_string(kChanges);
  // Had a change been cleared without its settings being taken, an older number would be left
  // here.
  EXPECT_EQ(seen, Bytes(text.begin(), text.end()));
}

TEST(DdnsAccountRetry, CountsUpToTheLimitAndStartsAgainAfterAReset) {
  DdnsAccount account;
  struct Step {
    int32_t limit;
    bool answer;
  };
  // A limit of 0 or below changes nothing; the counter then climbs to each limit in turn.
  const Step steps[] = {{0, false}, {-1, false}, {2, true}, {2, true},
                        {2, false}, {0, false},  {3, true}, {3, false}};
  // The counter starts at 0. Limits 0 and -1 answer false and leave it; limit 2 lets it reach 1
  // and 2, then refuses; limit 3 lets it go from 2 to 3, then refuses. The count carries across
  // changes of limit.
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(account.IncrementRetry(steps[i].limit), steps[i].answer) << "step " << i;
  }
  // After the reset the count starts from 0 again, so a limit of 1 allows exactly one more.
  account.ResetRetry();
  EXPECT_TRUE(account.IncrementRetry(1));
  EXPECT_FALSE(account.IncrementRetry(1));
}

struct NameCase {
  const char* what;
  records::ByteString name;
  std::string text;
  bool equal;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }
};

class DdnsAccountNameEquals : public ::testing::TestWithParam<NameCase> {};

TEST_P(DdnsAccountNameEquals, ComparesTheBytesAndTheTerminatingZero) {
  records::DdnsAccountFields fields;
  // NameEquals needs the stored bytes to be the text followed by its terminating zero.
  fields.name = GetParam().name;
  EXPECT_EQ(DdnsAccount(fields).NameEquals(GetParam().text), GetParam().equal);
}

// Without a zero, the last byte must not be taken as one: "hom" must not match.
const uint8_t kHomeWithoutZero[] = {'h', 'o', 'm', 'e'};

// An unset or empty name does not equal the empty text, while a name of its zero alone does.
INSTANTIATE_TEST_SUITE_P(
    Names, DdnsAccountNameEquals,
    ::testing::Values(NameCase{"Same", records::ByteString::FromText("home"), "home", true},
                      NameCase{"OtherCase", records::ByteString::FromText("home"), "Home", false},
                      NameCase{"Shorter", records::ByteString::FromText("home"), "hom", false},
                      NameCase{"Longer", records::ByteString::FromText("home"), "homes", false},
                      NameCase{"ZeroAloneAndEmptyText", records::ByteString::FromText(""), "", true},
                      NameCase{"UnsetName", ByteString(), "", false},
                      NameCase{"EmptyName", records::ByteString::Empty(), "", false},
                      NameCase{"LastByteNotZero", records::ByteString::FromBytes(kHomeWithoutZero), "hom",
                               false}),
    [](const auto& test_case) { return std::string(test_case.param.what); });

TEST(ReplacingAStoredRecord, TakesEveryByteStringFromTheNewFields) {
  records::HttpCheckFields old_http;
  old_http.url = records::ByteString::FromText("http://old/");
  old_http.user = records::ByteString::FromText("user");
  old_http.password = records::ByteString::FromText("secret");
  HttpCheck http(old_http);
  records::HttpCheckFields new_http;
  new_http.url = records::ByteString::FromText("http://new/");
  http.Replace(new_http);
  EXPECT_EQ(http.CopyUrl(), "http://new/");
  // new_http leaves user and password unset, and Replace takes them as unset instead of keeping
  // the old values.
  EXPECT_EQ(http.CopyUser(), std::nullopt);
  EXPECT_EQ(http.CopyPassword(), std::nullopt);

  records::DdnsAccountFields old_account;
  old_account.accountType = records::ByteString::FromText("DynDns");
  DdnsAccount account(old_account);
  account.Replace({});
  // Replacing with default fields leaves the account type unset as well.
  EXPECT_EQ(account.Snapshot().accountType, ByteString());
}

// A modify from the console that arrives cut short, in the middle of the account's name: the
// stored account takes what the message holds and defaults for the rest, never the name's length
// without its bytes, and keeps its retry counter.
TEST(ReplacingAStoredRecord, FromAShortMessageLeavesDefaultsBehindTheCut) {
  records::DdnsAccountFields stored_fields;
  stored_fields.id = 1;
  stored_fields.status = 3;
  stored_fields.name = records::ByteString::FromText("old name");
  stored_fields.accountType = records::ByteString::FromText("DynDns");
  DdnsAccount stored(stored_fields);
  // Puts the retry counter at 1, to show that Replace leaves it alone.
  ASSERT_TRUE(stored.IncrementRetry(2));

  // id 1, update disabled, status 2, no settings, then the name's length 9 and 3 of its bytes.
  const Bytes message =
      Hex("00000000 20000000 07000000 01000000 00 02000000 FFFFFFFF 09000000 6E6577");
  persist::LeReader reader(message);
  // Starts true, so the assertion below shows ParseRecord set it false.
  bool complete = true;
  // The message is parsed into fresh fields first and handed to Replace whole, so the stored
  // record goes from its old fields to the new ones in one step.
  stored.Replace(ParseRecord<DdnsAccount>(reader, records::ListType::kDdns, &complete));
  EXPECT_FALSE(complete);

  records::DdnsAccountFields expected;
  expected.pluginId = 0x20;
  expected.methodId = 7;
  expected.id = 1;
  expected.updateEnabled = 0;
  expected.status = 2;
  // Behind the cut every field is at its default: the old name and account type are gone, not
  // kept.
  EXPECT_EQ(stored.Snapshot(), expected);
  EXPECT_EQ(stored.GetName(), std::nullopt);
  EXPECT_TRUE(stored.IncrementRetry(2));  // the counter stayed at 1
  // At 2 the limit is reached.
  EXPECT_FALSE(stored.IncrementRetry(2));
}

// Writers and a replacing thread share one record: every write shows one whole version.
TEST(RecordLock, AWriteNeverSeesAHalfReplacedRecord) {
  records::HttpCheckFields first;
  first.url = records::ByteString::FromText("http://first.example/");
  first.user = records::ByteString::FromText("a");
  records::HttpCheckFields second;
  second.check.status = records::kCheckFailed;
  second.url = records::ByteString::FromText("http://2/");
  second.password = records::ByteString::FromText("a much longer password than the first record has");
  // The bytes each whole version writes; any other output from Write is a torn write.
  persist::LeWriter first_writer;
  persist::LeWriter second_writer;
  WriteFields(first_writer, first);
  WriteFields(second_writer, second);

  const auto record = std::make_shared<HttpCheck>(first);
  constexpr int kRounds = 20000;
  std::atomic<int> replaced{0};
  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    // Alternates the two versions as fast as it can until the reading side sets stop.
    for (int i = 0; !stop.load(); ++i) {
      record->Replace(i % 2 == 0 ? second : first);
      replaced.fetch_add(1);
    }
  });
  int torn = 0;
  // Writes run for at least kRounds rounds and until kRounds replacements have happened, so writes
  // overlap many replacements even if one thread starts late.
  for (int i = 0; i < kRounds || replaced.load() < kRounds; ++i) {
    persist::LeWriter writer;
    record->Write(writer);
    if (writer.Bytes() != first_writer.Bytes() && writer.Bytes() != second_writer.Bytes()) ++torn;
  }
  // The replacer loops until stop is set, so it must be set before join, or join would wait
  // forever.
  stop = true;
  replacer.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace velmora::engine
