// The item lists through the console protocol, against a real velmora program: every list's
// add, modify, delete and list round-trip their records, and detection and update results reach
// every connected console.
#include <gtest/gtest.h>

#include "service/engine/core/tests/engine_fixture.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/temp_root.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using Data = std::vector<uint8_t>;
using records::ListType;
using testing::ConsoleClient;

// Each test starts its own program in a fresh temporary root and logs one console in before the
// test body runs.
class ConsoleLists : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::InstallTestPlugins();
    // Plug-ins are installed before the program starts; if the start fails, the program's log is
    // printed with the failure.
    ASSERT_TRUE(velmora.Start()) << velmora.Log();
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login(velmora.Password()));
  }

  // Collects the records a list request returns; the loop ends only when nothing arrives for 300
  // ms, so each call takes at least that long.
  std::vector<wire::ProtocolMessage> ListAll(const wire::ListFamily& family) {
    EXPECT_TRUE(console.Send(family.list));
    std::vector<wire::ProtocolMessage> items;
    // Only the list's records: a status pushed meanwhile (an added account is updated at once)
    // is not part of the answer.
    while (auto m = console.Receive(300ms)) {
      // Answers to a list come back under the family's add code, so messages with any other code
      // are dropped here.
      if (m->Code() == family.add) items.push_back(*m);
    }
    return items;
  }

  // Members are built in declaration order, so the root exists before the program that uses it,
  // and the console is torn down before the program.
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ConsoleClient console;
};

// A record of the family's list with a recognisable name or target, and the same record as a
// modify would send it (the identifier the service gave, another text).
std::pair<Data, std::function<Data(uint32_t)>> Records(ListType list) {
  // The first element is sent with add; the second builds the modify request from the identifier
  // the service gave. The method and notifier builders ignore that identifier.
  switch (list) {
    case ListType::kIpDetection:
      return {engine::Bytes(engine::Method(2, "first", {}, 600)),
              [](uint32_t) { return engine::Bytes(engine::Method(2, "second", {}, 600)); }};
    case ListType::kDdns:
      return {engine::Bytes(engine::Account(1, 2, "first")), [](uint32_t id) {
                auto f = engine::Account(1, 2, "second");
                f.id = id;
                return engine::Bytes(f);
              }};
    case ListType::kNotification:
      return {engine::Bytes(engine::Notifier(1, "first")), [](uint32_t) { return engine::Bytes(engine::Notifier(1, "second")); }};
    case ListType::kIcmp:
      return {engine::Bytes(engine::Icmp("first", 1, true)), [](uint32_t id) {
                auto f = engine::Icmp("second", 1, true);
                f.check.id = id;
                return engine::Bytes(f);
              }};
    case ListType::kHttp: {
      auto make = [](const char* url, uint32_t id) {
        records::HttpCheckFields f;
        f.check.id = id;
        f.check.paused = 1;
        f.url = records::ByteString::FromText(url);
        return engine::Bytes(f);
      };
      // The builder is captured by copy so the returned function still works after this case
      // returns.
      return {make("first", records::kNoId), [make](uint32_t id) { return make("second", id); }};
    }
    default: {
      auto make = [list](const char* host, uint32_t id) {
        auto f = records::NewGreetingCheckFields(list);
        f.check.id = id;
        f.check.paused = 1;
        f.host = records::ByteString::FromText(host);
        return engine::Bytes(f);
      };
      return {make("first", records::kNoId), [make](uint32_t id) { return make("second", id); }};
    }
  }
}

// The offset depends on the list: 12 for accounts and 4 for every other list.
uint32_t IdentifierOf(ListType list, const Data& record) {
  // Methods are addressed by their plug-in id (bytes 4-7), accounts by their id (bytes 12-15),
  // checks by their id (bytes 4-7).
  const size_t at = list == ListType::kDdns ? 12 : 4;
  // Reads four bytes with the lowest byte first; for example, the bytes 01 00 00 00 give 1.
  return static_cast<uint32_t>(record[at] | record[at + 1] << 8 | record[at + 2] << 16 | record[at + 3] << 24);
}

bool Holds(const wire::ProtocolMessage& m, const std::string& text) {
  const auto d = m.Data();
  // Searches the raw bytes for the text, so the text may appear anywhere and needs no terminating
  // zero.
  return std::search(d.begin(), d.end(), text.begin(), text.end()) != d.end();
}

// Runs the round-trip test once for each list family, with the fixture above.
class ConsoleListFamilies : public ConsoleLists, public ::testing::WithParamInterface<wire::ListFamily> {};

TEST_P(ConsoleListFamilies, AddModifyDeleteAndListRoundTripTheirRecords) {
  const wire::ListFamily family = GetParam();
  const auto list = family.listType;
  const auto [record, modified] = Records(list);
  // A freshly started program holds no records in any list.
  EXPECT_TRUE(ListAll(family).empty());

  ASSERT_TRUE(console.Send(family.add, record));
  const auto added = console.Expect(wire::MSG_KIND_DATA, family.add);
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->Code(), family.add);
  const Data stored(added->Data().begin(), added->Data().end());
  // These two lists answer with the request itself; every other list returns the record with a new
  // identifier, and the first one given is 1.
  if (list == ListType::kIpDetection || list == ListType::kNotification) {
    EXPECT_EQ(stored, record);  // the request unchanged
  } else {
    EXPECT_EQ(IdentifierOf(list, stored), 1u);  // the identifier the service gave
    EXPECT_EQ(stored.size(), record.size());
  }
  auto items = ListAll(family);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Code(), family.add);
  EXPECT_EQ(Data(items[0].Data().begin(), items[0].Data().end()), stored);

  // For method lists this reads the plug-in id from the request, which is also what remove is
  // given below.
  const uint32_t id = IdentifierOf(list, stored);
  const Data change = modified(id);
  ASSERT_TRUE(console.Send(family.modify, change));
  const auto modifyAnswer = console.Expect(wire::MSG_KIND_DATA, family.modify);
  ASSERT_TRUE(modifyAnswer.has_value());
  EXPECT_EQ(Data(modifyAnswer->Data().begin(), modifyAnswer->Data().end()), change);
  items = ListAll(family);
  ASSERT_EQ(items.size(), 1u);
  // Only the new text is checked, so that the modify answer alone is compared byte for byte.
  EXPECT_TRUE(Holds(items[0], "second"));

  // The unknown identifier is sent first. The single answer checked next must carry the real
  // identifier, and no second answer may follow within 300 ms.
  ASSERT_TRUE(console.Send(family.remove, wire::U32Data(id + 7)));  // no such item: no answer
  ASSERT_TRUE(console.Send(family.remove, wire::U32Data(id)));
  const auto removed = console.Expect(wire::MSG_KIND_DATA, family.remove);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(Data(removed->Data().begin(), removed->Data().end()), wire::U32Data(id));  // only the second
  EXPECT_FALSE(console.Expect(wire::MSG_KIND_DATA, family.remove, 300ms).has_value());
  EXPECT_TRUE(ListAll(family).empty());
}

// Each entry of the family table gets a test named "list_" followed by its list type as a number;
// for example, type 3 gives "list_3".
INSTANTIATE_TEST_SUITE_P(Families, ConsoleListFamilies, ::testing::ValuesIn(wire::kListFamilies), [](const auto& tc) {
  return "list_" + std::to_string(static_cast<uint32_t>(tc.param.listType));
});

// A second logged-in console must receive the same pushed results as the one that sends the
// requests.
TEST_F(ConsoleLists, DetectionAndUpdateResultsReachEveryConsole) {
  ConsoleClient second;
  ASSERT_TRUE(second.Connect(velmora.Port()));
  ASSERT_TRUE(second.Login(velmora.Password()));
  ASSERT_TRUE(console.Send(wire::MSG_IPDET_ADD,
                           engine::Bytes(engine::Method(1, "web", testing::SourceSettings("198.51.100.4"), 600))));
  // The add must be answered before the run, so the method exists when it is run.
  ASSERT_TRUE(console.Expect(wire::MSG_KIND_DATA, wire::MSG_IPDET_ADD));
  ASSERT_TRUE(console.Send(wire::MSG_IPDET_RUN, wire::U32Data(1)));
  // The first four bytes hold the value 1 with the lowest byte first, followed by the address as
  // text and a terminating zero.
  const Data lastIp = {1, 0, 0, 0, '1', '9', '8', '.', '5', '1', '.', '1', '0', '0', '.', '4', 0};
  for (ConsoleClient* c : {&console, &second}) {
    const auto m = c->Expect(wire::MSG_KIND_DATA, wire::MSG_LAST_IP);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(Data(m->Data().begin(), m->Data().end()), lastIp);
  }
  // An account of that method is updated at once when it is added.
  ASSERT_TRUE(
      console.Send(wire::MSG_DDNS_ADD, engine::Bytes(engine::Account(1, 1, "acc", testing::UpdateSettings(2, "ok")))));
  for (ConsoleClient* c : {&console, &second}) {
    const auto m = c->Expect(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(Data(m->Data().begin(), m->Data().end()), (Data{1, 0, 0, 0, 2, 0, 0, 0}));
  }
  // The last address stays stored and is also returned on request, not only pushed after a run.
  ASSERT_TRUE(console.Send(wire::MSG_GET_LAST_IPS));
  const auto answer = console.Expect(wire::MSG_KIND_DATA, wire::MSG_LAST_IP);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(Data(answer->Data().begin(), answer->Data().end()), lastIp);
}

TEST_F(ConsoleLists, TheInterfaceListNamesTheLoopbackInterface) {
  ASSERT_TRUE(console.Send(wire::MSG_GET_IFLIST));
  const auto m = console.Expect(wire::MSG_KIND_DATA, wire::MSG_IFLIST);
  ASSERT_TRUE(m.has_value());
  // If the text is missing, the received data is printed with the failure.
  EXPECT_TRUE(Holds(*m, "[LOOPBACK] lo\t00")) << wire::DataText(*m);
}

}  // namespace
}  // namespace velmora::link
