// The sheet's routing of answers, its own boxes and its refusal to send without a connection.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "console/sheet/answer_routing.h"
#include "console/sheet/console_sheet.h"
#include "console/tests/event_pump.h"
#include "plugins/view_common/message_box.h"
#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {
namespace {

using wire::MSG_KIND_ANSWER;
using wire::MSG_KIND_DATA;
using wire::ProtocolMessage;
using PM = PageMessage;
using view_common::BoxAnswer;
using view_common::BoxIcon;
using view_common::BoxRequest;

// Each delivery a page saw, recorded as page id, notice and wire code; the defaulted equality lets
// a whole log be compared with one EXPECT_EQ, order included.
struct Delivery {
  uint32_t page;
  PageMessage message;
  uint16_t code;
  bool operator==(const Delivery&) const = default;
};

// Every instance appends to the same shared vector under its own id, so the order of deliveries
// across several pages shows in one log. Disconnection notices are only counted.
class RecordingPage final : public PageReceiver {
 public:
  // The log is held by reference, so the vector must outlive the page.
  RecordingPage(uint32_t id, std::vector<Delivery>& log) : id_(id), log_(log) {}
  void OnAnswer(PageMessage message, const ProtocolMessage& answer) override {
    log_.push_back({id_, message, answer.Code()});
  }
  void OnServiceDisconnected() override { ++disconnects; }
  int disconnects = 0;

 private:
  uint32_t id_;
  std::vector<Delivery>& log_;
};

// Replaces the global message-box handler so that no real box opens: each request is stored and
// answered with OK. The destructor resets the handler to empty, so at most one recorder should be
// alive at a time; a second one would take over the first one's boxes.
class BoxRecorder {
 public:
  BoxRecorder() {
    view_common::SetMessageBoxHandler([this](const BoxRequest& request) {
      boxes.push_back(request);
      return BoxAnswer::kOk;
    });
  }
  ~BoxRecorder() { view_common::SetMessageBoxHandler({}); }
  std::vector<BoxRequest> boxes;
};

// The thirteen page ids in tab order; each gets its own RecordingPage in the fixture.
constexpr uint32_t kAllPages[] = {kSetupPage,    kIpDetectionPage, kDdnsAccountsPage, kIcmpPingPage, kCheckLinkPage,
                                  kCheckFtpPage, kCheckPop3Page,   kCheckImapPage,    kCheckSmtpPage, kActivePage,
                                  kStandbyPage,  kNotificationPage, kConfigurationPage};

class SheetWithPages : public ::testing::Test {
 protected:
  SheetWithPages() {
    // A null registration does not claim the id, so the RecordingPage registered for kSetupPage in
    // the loop below is still the one that receives. The duplicate-id test depends on this.
    sheet.RegisterPage(kSetupPage, nullptr);  // ignored
    for (uint32_t id : kAllPages) {
      pages.push_back(std::make_unique<RecordingPage>(id, log));
      sheet.RegisterPage(id, pages.back().get());
    }
  }

  // Members are destroyed in reverse order: the sheet goes first, then the pages, then the log.
  // Each object is therefore gone before anything it points to.
  std::vector<Delivery> log;
  std::vector<std::unique_ptr<RecordingPage>> pages;
  ConsoleSheet sheet;
};

// One routing expectation: a wire code, the notice it becomes, and the pages that get it, listed
// in order.
struct RouteCase {
  uint16_t code;
  PageMessage message;
  std::vector<uint32_t> pages;
  bool onlyWhenAsked = false;  // the answer to a request of the console's, dropped unasked
};

// Every kind-2 answer the console takes, with its notice and its pages in delivery order.
const RouteCase kRouteCases[] = {
    {2, PM::kEntryAdded, {131}},       {8, PM::kEntryAdded, {130}},       {36, PM::kEntryAdded, {133}},
    {48, PM::kEntryAdded, {135}},      {54, PM::kEntryAdded, {136}},      {79, PM::kEntryAdded, {139}},
    {86, PM::kEntryAdded, {140}},      {93, PM::kEntryAdded, {141}},      {100, PM::kEntryAdded, {142}},
    {3, PM::kEntryModified, {131}},    {9, PM::kEntryModified, {130}},    {37, PM::kEntryModified, {133}},
    {49, PM::kEntryModified, {135}},   {55, PM::kEntryModified, {136}},   {80, PM::kEntryModified, {139}},
    {87, PM::kEntryModified, {140}},   {94, PM::kEntryModified, {141}},   {101, PM::kEntryModified, {142}},
    {4, PM::kEntryDeleted, {131}},     {10, PM::kEntryDeleted, {130}},    {38, PM::kEntryDeleted, {133}},
    {50, PM::kEntryDeleted, {135}},    {56, PM::kEntryDeleted, {136}},    {81, PM::kEntryDeleted, {139}},
    {88, PM::kEntryDeleted, {140}},    {95, PM::kEntryDeleted, {141}},    {102, PM::kEntryDeleted, {142}},
    {304, PM::kEntryStatus, {131}},    {315, PM::kEntryStatus, {135}},    {316, PM::kEntryStatus, {136}},
    {335, PM::kEntryStatus, {139}},    {336, PM::kEntryStatus, {140}},    {337, PM::kEntryStatus, {141}},
    {338, PM::kEntryStatus, {142}},    {303, PM::kLastIp, {130}},         {333, PM::kIflistIpDetection, {130}},
    {31, PM::kEventMask, {133}},       {41, PM::kPasswordChanged, {107}, true}, {300, PM::kLogText, {132}, true},
    {301, PM::kLogLimit, {132}},       {302, PM::kLogSize, {132}},        {305, PM::kServiceProxy, {132}},
    {308, PM::kVersionCheckDays, {132}}, {43, PM::kForcedUpdateDays, {132}}, {314, PM::kRetryLimit, {132}},
    {325, PM::kHaMode, {132, 137, 138, 131}},
    {326, PM::kActiveSettings, {137}}, {328, PM::kActiveLinkState, {137}}, {331, PM::kIflistActive, {137}},
    {327, PM::kStandbySettings, {138}}, {329, PM::kStandbyListenState, {138}}, {330, PM::kTargetState, {138}},
    {332, PM::kIflistStandby, {138}},
    {307, PM::kServiceVersion, {kVersionKeeper}}, {334, PM::kServiceOsInfo, {kVersionKeeper}},
};

// The page list is turned into the expected deliveries. kVersionKeeper entries are skipped because
// the sheet keeps those values itself. Cases with onlyWhenAsked expect nothing, because the sheet
// never sent the request. For example, code 325 must reach 132, 137, 138 and 131 in that order.
TEST_F(SheetWithPages, RoutesEveryAnswerCodeToItsPagesInOrder) {
  std::set<uint16_t> seen;
  for (const RouteCase& c : kRouteCases) {
    SCOPED_TRACE(c.code);
    seen.insert(c.code);
    log.clear();
    // The same four bytes that the version test reads back as 0x10304, low byte first. Pages only
    // record the code, so the payload just has to be non-empty.
    sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, c.code, {0x04, 0x03, 0x01, 0x00}));
    std::vector<Delivery> expected;
    for (uint32_t page : c.pages) {
      if (page != kVersionKeeper && !c.onlyWhenAsked) expected.push_back({page, c.message, c.code});
    }
    EXPECT_EQ(log, expected);
  }
  // The table above is the whole routing: no code is routed that it does not name.
  EXPECT_EQ(seen.size(), AnswerRoutes().size());
  // Together with the size check, this makes the table and AnswerRoutes() match in both
  // directions. Because seen is a set, a code listed twice in the table would make the sizes
  // differ.
  for (const AnswerRoute& route : AnswerRoutes()) EXPECT_TRUE(seen.count(route.code)) << route.code;
}

TEST_F(SheetWithPages, TheSheetKeepsTheServiceVersionValues) {
  EXPECT_EQ(sheet.VersionInfo().ServiceVersion(), 0u);
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, wire::MSG_VERSION, {0x04, 0x03, 0x01, 0x00}));
  EXPECT_EQ(sheet.VersionInfo().ServiceVersion(), 0x10304u);
  // A 148-byte OS record whose first byte holds its own length. Byte 16 gets a marker so the test
  // can see that the record was kept whole and not shifted.
  std::vector<uint8_t> os(148, 0);
  os[0] = 148;
  os[16] = 0x4C;
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, wire::MSG_OS_VERSION, os));
  EXPECT_EQ(sheet.VersionInfo().OsRecord()[16], 0x4C);
  // A message without data changes nothing.
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, wire::MSG_VERSION));
  EXPECT_EQ(sheet.VersionInfo().ServiceVersion(), 0x10304u);
  // Version and OS messages go only to the sheet, never to a page.
  EXPECT_TRUE(log.empty());
}

// Codes 6 and 999 have no route. Kinds 0 and 3 are neither data nor answer. Code 308 has a
// data-kind route but arrives here as an answer, so routing depends on the kind as well as the
// code.
TEST_F(SheetWithPages, DropsUnknownCodesOtherKindsAndKindOneAnswersWithoutABox) {
  BoxRecorder boxes;
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, 6));
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, 999));
  sheet.HandleServiceMessage(ProtocolMessage(0, wire::MSG_LAST_IP));
  sheet.HandleServiceMessage(ProtocolMessage(3, wire::MSG_LAST_IP));
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_ANSWER, wire::MSG_LOG_UNAVAILABLE));
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_ANSWER, 308));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

// Answers to requests the console never sent (a login, a version check, a password change):
// no box, no disconnection, no requests after a login.
TEST_F(SheetWithPages, SessionAnswersNobodyAskedForDoNothing) {
  BoxRecorder boxes;
  for (const uint16_t code : {wire::MSG_VERSION_CURRENT, wire::MSG_VERSION_NEWER, wire::MSG_VERSION_NOT_CONFIGURED,
                              wire::MSG_VERSION_CHECK_FAILED, wire::MSG_LOGIN_FAILED, wire::MSG_LOGIN_OK}) {
    // Repeating each code 3000 times would expose any per-message box, disconnection or queued
    // request. An unasked MSG_LOGIN_OK in particular must not start the post-login batch, so
    // QueuedCount stays 0.
    for (int i = 0; i < 3000; ++i) sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_ANSWER, code));
  }
  EXPECT_TRUE(boxes.boxes.empty());
  for (const auto& page : pages) EXPECT_EQ(page->disconnects, 0);
  EXPECT_EQ(sheet.QueuedCount(), 0u);
  EXPECT_TRUE(log.empty());
}

TEST_F(SheetWithPages, OnlyTheFirstPageOfAnIdReceivesAndANullPageIsIgnored) {
  std::vector<Delivery> second;
  RecordingPage duplicate(kConfigurationPage, second);
  // This is a second registration for an id the fixture has already filled. The proxy answer lands
  // once in the fixture's log and never in the duplicate's.
  sheet.RegisterPage(kConfigurationPage, &duplicate);
  sheet.HandleServiceMessage(ProtocolMessage(MSG_KIND_DATA, wire::MSG_PROXY));
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(second.empty());
}

// Without a connection, SendRecord returns -1 and queues nothing. Boxes are limited to one per
// event-loop turn, so a burst of sends shows one box. Pumping ends the turn, so the next send gets
// a box of its own.
TEST(ConsoleSheet, RequestsWithoutAConnectionAreRefusedWithOneBoxForEachTurn) {
  BoxRecorder boxes;
  ConsoleSheet sheet;
  const ProtocolMessage request(MSG_KIND_DATA, wire::MSG_GET_PROXY);
  // The five requests of one Save: one box.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sheet.SendRecord(request), -1);
  EXPECT_EQ(sheet.SendRecord(&request, true), -1);  // the sheet's own continuation: no box
  EXPECT_EQ(sheet.QueuedCount(), 0u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Please connect to Velmora Service!");
  EXPECT_EQ(boxes.boxes[0].caption, "Information");
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::kInformation);
  // A request of a later turn (another press of a button) is refused with its own box.
  testing::Pump(std::chrono::milliseconds(20));
  EXPECT_EQ(sheet.SendRecord(request), -1);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// The service test expects the login, these 25 requests, then the two interface-list requests: 1 +
// 25 + 2 = 28 codes, the count its wait is built on.
TEST(ConsoleSheet, PostLoginRequestsAreTheTwentyFiveInTheirOrder) {
  const std::vector<uint16_t> codes(PostLoginCodes().begin(), PostLoginCodes().end());
  EXPECT_EQ(codes, (std::vector<uint16_t>{77, 11, 5, 13, 51, 57, 82, 89, 96, 103, 26, 14, 16, 24, 43, 46, 39, 31,
                                          25, 61, 66, 68, 65, 70, 73}));
}

}  // namespace
}  // namespace velmora::tessaly
