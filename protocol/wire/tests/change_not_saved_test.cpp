// The answer to a change the service could not save: what it carries survives the wire, what a
// damaged one holds is read within its bounds, and only stored changes are named by it.
#include <gtest/gtest.h>

#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_codes.h"

namespace velmora::wire {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ChangeNotSaved, TheRequestAndTheReasonComeBackAsSent) {
  const ProtocolMessage answer = ChangeNotSavedAnswer(MSG_SMTP_MODIFY, "cannot write /d/smtp.mon: No space left on device");
  EXPECT_EQ(answer.Kind(), MSG_KIND_ANSWER);
  EXPECT_EQ(answer.Code(), MSG_CHANGE_NOT_SAVED);
  // Through its serialised form, as the console reads it.
  ProtocolMessage received;
  ASSERT_TRUE(received.Read(answer.Serialise()));
  const auto failure = ReadChangeNotSaved(received);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->request, MSG_SMTP_MODIFY);
  EXPECT_EQ(failure->reason, "cannot write /d/smtp.mon: No space left on device");
}

TEST(ChangeNotSaved, AReasonIsCutAtItsZeroByteAndAtItsLongest) {
  EXPECT_EQ(ReadChangeNotSaved(ChangeNotSavedAnswer(MSG_DDNS_ADD, std::string("full\0hidden", 11)))->reason, "full");
  const std::string longReason(3 * kMaxChangeNotSavedReason, 'r');
  EXPECT_EQ(ReadChangeNotSaved(ChangeNotSavedAnswer(MSG_DDNS_ADD, longReason))->reason.size(), kMaxChangeNotSavedReason);
  // A service's answer with a long reason and no zero byte is read to the same bound.
  Bytes data = {0x02, 0, 0, 0};
  data.insert(data.end(), 5000, 'x');
  EXPECT_EQ(ReadChangeNotSaved(ProtocolMessage(MSG_KIND_ANSWER, MSG_CHANGE_NOT_SAVED, data))->reason.size(),
            kMaxChangeNotSavedReason);
}

TEST(ChangeNotSaved, DataThatNamesNoRequestIsNotRead) {
  for (const Bytes& data : {Bytes{}, Bytes{0x02, 0, 0}, Bytes{0, 0, 1, 0}, Bytes{0xff, 0xff, 0xff, 0xff}}) {
    EXPECT_FALSE(ReadChangeNotSaved(ProtocolMessage(MSG_KIND_ANSWER, MSG_CHANGE_NOT_SAVED, data)))
        << data.size() << " bytes";
  }
  const auto bare = ReadChangeNotSaved(ProtocolMessage(MSG_KIND_ANSWER, MSG_CHANGE_NOT_SAVED, Bytes{0x30, 0, 0, 0}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->request, MSG_ICMP_ADD);
  EXPECT_EQ(bare->reason, "");
}

TEST(ChangeNotSaved, OnlyStoredChangesAreNamed) {
  for (const ListFamily& family : kListFamilies) {
    EXPECT_TRUE(IsStoredChange(family.add)) << family.add;
    EXPECT_TRUE(IsStoredChange(family.modify)) << family.modify;
    EXPECT_TRUE(IsStoredChange(family.remove)) << family.remove;
    EXPECT_FALSE(IsStoredChange(family.list)) << family.list;
    if (family.run != MSG_NO_RUN) {
      EXPECT_FALSE(IsStoredChange(family.run)) << family.run;
    }
  }
  for (const uint16_t stored : {MSG_SET_STANDBY, MSG_SET_ACTIVE, MSG_CHANGE_PASSWORD}) {
    EXPECT_TRUE(IsStoredChange(stored));
    EXPECT_FALSE(IsSettingChange(stored));
  }
  for (const uint16_t setting : {MSG_SET_LOG_LIMIT, MSG_SET_VERSION_CHECK_DAYS, MSG_SET_FORCED_UPDATE_DAYS,
                                 MSG_SET_RETRY_LIMIT, MSG_SET_PROXY, MSG_SET_EVENT_MASK, MSG_SET_HA_MODE}) {
    EXPECT_TRUE(IsStoredChange(setting)) << setting;
    EXPECT_TRUE(IsSettingChange(setting)) << setting;
  }
  for (const uint16_t other : {MSG_LOGIN, MSG_GET_STANDBY, MSG_GET_LOG_LIMIT, MSG_EVENT_MASK, MSG_GET_PROXY,
                               MSG_HA_MODE, MSG_GET_HA_MODE, MSG_TRIM_LOG, MSG_NO_RUN})
    EXPECT_FALSE(IsStoredChange(other)) << other;
}

}  // namespace
}  // namespace velmora::wire
