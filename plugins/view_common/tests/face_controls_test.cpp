// Texts and numbers between controls and records, and the IPv4 address field.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <vector>

#include "plugins/view_common/face_text.h"
#include "plugins/view_common/host_list.h"
#include "plugins/view_common/ip_address_edit.h"
#include "plugins/view_common/message_box.h"
#include "plugins/view_common/typed_value.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::view_common {
namespace {

TEST(FaceText, RecordTextsAreCutAtTheLimitWithoutSplittingACharacter) {
  EXPECT_EQ(RecordText(QString(300, QLatin1Char('x'))).size(), 255u);
  // "é" is two bytes: 127 of them fill 254 bytes, the 128th would cross 255.
  EXPECT_EQ(RecordText(QString(200, QChar(0xE9))).size(), 254u);
  EXPECT_EQ(FaceText(RecordText(QStringLiteral("Köln"))), QStringLiteral("Köln"));
}

// A number is taken as typed or not at all: never a sign, a blank, a wrap or a cut.
TEST(TypedValue, OnlyDigitsWithinTheRangeAreANumber) {
  const NumberRange port{1, 65535};
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"", std::nullopt},      {"0", std::nullopt},       {"1", 1},
      {"65535", 65535},        {"65536", std::nullopt},   {" 7 ", 7},
      {"-5", std::nullopt},    {"+5", std::nullopt},      {"abc", std::nullopt},
      {"4 2", std::nullopt},   {"108767", std::nullopt},  {"12345678901234567890", std::nullopt}};
  for (const auto& [text, value] : cases) EXPECT_EQ(NumberInRange(QString::fromLatin1(text), port), value) << text;
}

TEST(IpAddressEdit, BlankOctetsReadAsZeroAndAddressesKeepNetworkOrder) {
  IpAddressEdit edit;
  const std::pair<const char*, std::array<uint8_t, 4>> cases[] = {
      {"", {0, 0, 0, 0}}, {"192.168", {192, 168, 0, 0}}, {"10..0.1", {10, 0, 0, 1}}, {"203.0.113.7", {203, 0, 113, 7}}};
  for (const auto& [text, octets] : cases) {
    edit.setText(QString::fromLatin1(text));
    EXPECT_EQ(edit.Octets(), octets) << text;
  }
  edit.SetOctets({198, 51, 100, 20});
  EXPECT_EQ(edit.text(), "198.51.100.20");
  const uint32_t address = edit.NetworkOrderAddress();
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address)[0], 198);
  edit.SetNetworkOrderAddress(0);
  EXPECT_EQ(edit.text(), "0.0.0.0");
}

// A dialog tells "no address" from a half-typed one; only four octets of 0 to 255 are an address.
TEST(IpAddressEdit, OnlyFourOctetsUpTo255AreACompleteAddress) {
  IpAddressEdit edit;
  const struct {
    const char* text;
    AddressState state;
  } cases[] = {{"", AddressState::kEmpty},           {"  ", AddressState::kEmpty},
               {"10.1.2", AddressState::kIncomplete}, {"10..0.1", AddressState::kIncomplete},
               {"10.1.2.", AddressState::kIncomplete}, {"300.1.1.1", AddressState::kIncomplete},
               {"1.2.3.4.5", AddressState::kIncomplete}, {"0.0.0.0", AddressState::kComplete},
               {"192.0.2.255", AddressState::kComplete}};
  for (const auto& c : cases) {
    edit.setText(QString::fromLatin1(c.text));
    EXPECT_EQ(edit.State(), c.state) << c.text;
    EXPECT_EQ(edit.CompleteAddress().has_value(), c.state == AddressState::kComplete) << c.text;
  }
  edit.setText(QStringLiteral("192.0.2.9"));
  const uint32_t address = *edit.CompleteAddress();
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address)[0], 192);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address)[3], 9);
  // No address shows as an empty field; an address as its dotted form.
  edit.SetAddressOrBlank(0);
  EXPECT_EQ(edit.text(), "");
  edit.SetAddressOrBlank(address);
  EXPECT_EQ(edit.text(), "192.0.2.9");
}

// Typing keeps every keystroke of an octet of up to three digits: "300" is never cut to "30" and
// taken for another address; the octet over 255 makes the field half-typed, which whoever takes
// it refuses.
TEST(IpAddressEdit, TypingKeepsEveryDigitOfAnOctetAndOnlyFourOctets) {
  IpAddressEdit edit;
  QTest::keyClicks(&edit, QStringLiteral("10.1.2.300"));
  EXPECT_EQ(edit.text(), "10.1.2.300");
  EXPECT_EQ(edit.State(), AddressState::kIncomplete);
  EXPECT_FALSE(edit.CompleteAddress());
  int pos = 0;
  for (const char* refused : {"1.2.3.4.5", "1234.1.1.1", "1.2.a.4", "-1.2.3.4"}) {
    QString text = QString::fromLatin1(refused);
    EXPECT_EQ(edit.validator()->validate(text, pos), QValidator::Invalid) << refused;
  }
  for (const char* kept : {"256.1.1.1", "999.999.999.999", "255.1.", ""}) {
    QString text = QString::fromLatin1(kept);
    EXPECT_NE(edit.validator()->validate(text, pos), QValidator::Invalid) << kept;
  }
}

// A number is taken as typed, or refused with a box that names the field and the range, the
// field then holding the focus; never a different number.
// The boxes shown while it lives.
class RecordedBoxes {
 public:
  RecordedBoxes() {
    SetMessageBoxHandler([this](const BoxRequest& request) {
      seen.push_back(request);
      return BoxAnswer::kOk;
    });
  }
  ~RecordedBoxes() { SetMessageBoxHandler({}); }
  std::vector<BoxRequest> seen;
};

TEST(TypedNumber, TakesANumberWithinTheRangeOrNamesTheFieldInABox) {
  RecordedBoxes recorded;
  std::vector<BoxRequest>& boxes = recorded.seen;
  QWidget dialog;
  QLineEdit other(&dialog);
  QLineEdit edit(&dialog);
  const struct {
    const char* typed;
    std::optional<int64_t> taken;
    const char* box;
  } cases[] = {
      {"5", 5, nullptr},
      {" 255 ", 255, nullptr},
      {"1", 1, nullptr},
      {"", std::nullopt, "\"TTL [1 - 255]:\" is empty: type a number from 1 to 255."},
      {"   ", std::nullopt, "\"TTL [1 - 255]:\" is empty: type a number from 1 to 255."},
      {"0", std::nullopt, "\"0\" in \"TTL [1 - 255]:\" is not a number from 1 to 255."},
      {"300", std::nullopt, "\"300\" in \"TTL [1 - 255]:\" is not a number from 1 to 255."},
      {"99999999999999999999", std::nullopt,
       "\"99999999999999999999\" in \"TTL [1 - 255]:\" is not a number from 1 to 255."},
      {"-3", std::nullopt, "\"-3\" in \"TTL [1 - 255]:\" is not a number from 1 to 255."},
      {"1e2", std::nullopt, "\"1e2\" in \"TTL [1 - 255]:\" is not a number from 1 to 255."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    other.setFocus();
    edit.setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(TypedNumber(edit, QStringLiteral("TTL [1 - 255]:"), {1, 255}, &dialog), c.taken);
    if (!c.box) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_EQ(boxes[0].owner, &dialog);
    EXPECT_EQ(boxes[0].icon, BoxIcon::kExclamation);
    EXPECT_EQ(dialog.focusWidget(), &edit);
  }
}

// An address is refused the same way when it is half-typed or has an octet over 255; an empty
// field is no address and a complete one is taken.
TEST(AddressTypedWhole, RefusesHalfTypedAddressesInABox) {
  RecordedBoxes recorded;
  std::vector<BoxRequest>& boxes = recorded.seen;
  QWidget dialog;
  IpAddressEdit field(&dialog);
  for (const auto& [typed, whole] : std::vector<std::pair<const char*, bool>>{
           {"", true}, {"10.1.2.30", true}, {"10.1.2.300", false}, {"10.1.2", false}, {"10..2.3", false}}) {
    SCOPED_TRACE(typed);
    boxes.clear();
    field.setText(QString::fromLatin1(typed));
    EXPECT_EQ(AddressTypedWhole(field, QStringLiteral("IP:"), &dialog), whole);
    ASSERT_EQ(boxes.size(), whole ? 0u : 1u);
    if (!whole) {
      EXPECT_EQ(boxes[0].text, QString("\"%1\" in \"IP:\" is not a complete address: type four numbers from 0 to "
                                       "255, separated by dots.")
                                   .arg(typed));
    }
  }
}

TEST(ComboItems, ItemsStandInCaselessOrderAfterEqualOnesOrAsGivenAndNoneIsChosen) {
  QComboBox combo;
  const auto items = [] {
    std::vector<ComboItem> list;
    for (const char* name : {"eth1", "Eth0", "lo", "ETH1"}) list.push_back({QString::fromLatin1(name), name});
    return list;
  };
  const auto shown = [&] {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
    return texts;
  };
  SetComboItems(&combo, items(), ListOrder::Caseless);
  EXPECT_EQ(shown(), (QStringList{"Eth0", "eth1", "ETH1", "lo"}));
  EXPECT_EQ(combo.itemData(1).toString(), "eth1");
  EXPECT_EQ(combo.currentIndex(), -1);
  combo.setCurrentIndex(2);
  // Filling again replaces the items and chooses none.
  SetComboItems(&combo, items(), ListOrder::AsAdded);
  EXPECT_EQ(shown(), (QStringList{"eth1", "Eth0", "lo", "ETH1"}));
  EXPECT_EQ(combo.itemData(3).toString(), "ETH1");
  EXPECT_EQ(combo.currentIndex(), -1);
}

}  // namespace
}  // namespace velmora::view_common
