// The Configuration and IP Detection pages on a sheet connected to a scripted peer: the exact
// requests their buttons send, and what the service's answers (also damaged ones) do to them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "console/configuration/configuration_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/tests/pages_on_a_peer.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {
namespace {

using link::MSG_KIND_DATA;
using link::ProtocolMessage;
using testing::Bytes;
using testing::PagesOnAPeer;
using testing::U32s;

TEST_F(PagesOnAPeer, SaveSendsTheFiveSettingsInOrder) {
  config->findChild<QLineEdit*>("1002")->setText("5");
  config->findChild<QLineEdit*>("1010")->setText("");
  config->findChild<QLineEdit*>("1013")->setText("proxy.example:3128");
  config->findChild<QLineEdit*>("1016")->setText("12");
  config->findChild<QLineEdit*>("1017")->setText("-1");
  config->Save();
  config->findChild<QLineEdit*>("1013")->setText("");
  config->Save();
  const auto requests = Requests(10);
  ASSERT_EQ(requests.size(), 10u);
  const std::vector<std::pair<uint16_t, Bytes>> expected = {
      {27, U32s({5})},  {15, U32s({0})}, {23, link::TextData("proxy.example:3128")},
      {42, U32s({12})}, {45, U32s({0xFFFFFFFF})}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(requests[i].Kind(), MSG_KIND_DATA);
    EXPECT_EQ(requests[i].Code(), expected[i].first);
    EXPECT_EQ(Bytes(requests[i].Data().begin(), requests[i].Data().end()), expected[i].second) << i;
  }
  // An empty proxy travels without data.
  EXPECT_EQ(requests[7].Code(), link::MSG_SET_PROXY);
  EXPECT_FALSE(requests[7].HasData());
}

TEST_F(PagesOnAPeer, TheRoleIsSetOrForcedOnlyWithASelection) {
  auto* role = config->findChild<QComboBox*>("1000");
  role->setCurrentIndex(-1);
  config->SetRole(kSetComputerStatus);
  role->setCurrentIndex(2);
  config->SetRole(kForceComputerStatus);
  const auto requests = Requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), link::MSG_SET_HA_MODE);
  EXPECT_EQ(Bytes(requests[0].Data().begin(), requests[0].Data().end()), (Bytes{2, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(PagesOnAPeer, ModeAnswersShowTheStatusAndRole) {
  auto* status = config->findChild<QLabel*>("1034");
  auto* role = config->findChild<QComboBox*>("1000");
  Answer(link::MSG_HA_MODE, U32s({3}));
  EXPECT_EQ(status->text(), "Switched to offline");
  EXPECT_EQ(role->currentIndex(), 1);
  Answer(link::MSG_HA_MODE, U32s({4}));
  EXPECT_EQ(status->text(), "Switched to active");
  EXPECT_EQ(role->currentIndex(), 2);
  Answer(link::MSG_HA_MODE, U32s({7}));
  Answer(link::MSG_HA_MODE);
  EXPECT_EQ(status->text(), "Switched to active");
  // Numbers shorter than their four bytes show 0.
  Answer(link::MSG_RETRY_LIMIT, {9, 0});
  EXPECT_EQ(config->findChild<QLineEdit*>("1017")->text(), "0");
  Answer(link::MSG_LOG_LIMIT, U32s({10240}));
  EXPECT_EQ(config->findChild<QLineEdit*>("1010")->text(), "10240");
}

Bytes Method(uint32_t id, const std::string& name, int32_t interval = 600) {
  records::IpDetectionMethodFields fields;
  fields.pluginId = id;
  fields.interval = interval;
  fields.settings = records::ByteString::FromBytes(Bytes{0, 0});
  if (!name.empty()) fields.name = records::ByteString::FromText(name);
  persist::LeWriter w;
  records::WriteFields(w, fields);
  return w.Take();
}

Bytes LastIp(uint32_t id, const std::string& text) {
  Bytes data = U32s({id});
  data.insert(data.end(), text.begin(), text.end());
  data.push_back(0);
  return data;
}

TEST_F(PagesOnAPeer, DetectionRowsFollowTheAnswers) {
  QTreeWidget& list = detection->List();
  Answer(link::MSG_IPDET_ADD, Method(1, "Remote IP Detection"));
  Answer(link::MSG_IPDET_ADD, Method(2, ""));  // no name: no row
  Answer(link::MSG_IPDET_ADD, Method(3, "SNMP IP Detection"));
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(1), "0.0.0.0");
  EXPECT_EQ(detection->MethodListText(), std::string("Remote IP Detection\t1\nSNMP IP Detection\t3\n") + '\0');

  Answer(link::MSG_LAST_IP, LastIp(3, "198.51.100.20"));
  Answer(link::MSG_LAST_IP, LastIp(9, "10.0.0.1"));  // unknown id
  Answer(link::MSG_LAST_IP, LastIp(1, std::string(40, '7')));
  EXPECT_EQ(list.topLevelItem(1)->text(1), "198.51.100.20");
  EXPECT_EQ(list.topLevelItem(0)->text(1), QString(19, '7'));

  Answer(link::MSG_IPDET_MODIFY, Method(3, "SNMP IP Detection", 1800));
  EXPECT_EQ(detection->RecordOf(list.topLevelItem(1))->interval, 1800);
  Answer(link::MSG_IPDET_DELETE, U32s({1}));
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "SNMP IP Detection");

  // Damaged answers change nothing and harm nothing.
  Answer(link::MSG_IPDET_ADD, {1, 2, 3});
  Answer(link::MSG_IPDET_DELETE);
  Answer(link::MSG_LAST_IP, {3, 0});
  Answer(link::MSG_IPDET_MODIFY, {0xFF});
  EXPECT_EQ(list.topLevelItemCount(), 1);

  Answer(link::MSG_IFLIST, {'l', 'o', '\t', '0', '0'});
  ASSERT_TRUE(detection->InterfaceList());
  sheet.DisconnectService();
  EXPECT_EQ(list.topLevelItemCount(), 0);
  EXPECT_FALSE(detection->InterfaceList());
  EXPECT_EQ(detection->MethodListText(), "");
}

TEST_F(PagesOnAPeer, CheckIpShowsTheEmptyAddressAndAsksTheService) {
  Answer(link::MSG_IPDET_ADD, Method(1, "Remote IP Detection"));
  Answer(link::MSG_LAST_IP, LastIp(1, "203.0.113.5"));
  QTreeWidget& list = detection->List();
  list.setCurrentItem(list.topLevelItem(0));
  detection->CheckIp();
  EXPECT_EQ(list.topLevelItem(0)->text(1), "0.0.0.0");
  const auto requests = Requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), link::MSG_IPDET_RUN);
  EXPECT_EQ(Bytes(requests[0].Data().begin(), requests[0].Data().end()), U32s({1}));
}

}  // namespace
}  // namespace velmora::tessaly
