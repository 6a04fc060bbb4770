// Every number an administrator types, in the console's pages and dialogs and in the plug-in
// views, through one table: blank, 0, the least and most the field allows, one past each, and a
// 20-digit number. A number in the field's range is taken exactly as typed (sent to the service,
// or held by the record a reopened view shows); any other is refused with a box that names the
// field and its range, nothing is taken, and the field keeps what was typed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/checks/check_dialog.h"
#include "console/checks/check_kinds.h"
#include "console/configuration/proxy_dialog.h"
#include "console/ha/active_page.h"
#include "console/ha/standby_page.h"
#include "console/ha/target_config_dialog.h"
#include "console/setup/setup_dialogs.h"
#include "console/sheet/page_messages.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/pages_on_a_peer.h"
#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/brantix/view/gnudip_dialogs.h"
#include "plugins/common/value_ranges.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/notification/view/smtp_view.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/view/snmp_view.h"
#include "plugins/view_common/ip_address_edit.h"
#include "plugins/view_common/view_activation.h"
#include "protocol/ha/ha_records.h"
#include "protocol/wire/message_data.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using plugins::ValueRange;

// What taking a typed text gave: the number taken (nothing when refused), and the field's text
// afterwards.
struct Taken {
  // Compared with Expected(), so nullopt has to mean the field sent or accepted nothing.
  std::optional<int64_t> number;
  QString shown;
};

// One row of the table. `label` must match the quoted text of the refusal box, and `range`
// supplies both the texts that are tried and the "from X to Y" the box must state.
struct NumberField {
  std::string where;  // the page, dialog or view, and the field
  QString label;      // what the refusal names
  ValueRange range;
  std::function<Taken(const QString& typed)> take;
};

// The texts every field is tried with.
std::vector<QString> Texts(ValueRange range) {
  // When the range's least is 0, the "0" and least texts are the same, so that case is simply
  // tried twice. The last text is larger than the largest 64-bit signed value.
  return {"",
          "0",
          QString::number(range.least),
          QString::number(range.most),
          QString::number(range.least - 1),
          QString::number(range.most + 1),
          "12345678901234567890"};
}

// The number a text is when the field takes it: digits only, within the range.
std::optional<int64_t> Expected(const QString& text, ValueRange range) {
  // A leading minus is refused before any parsing, so "least - 1" (for example "-1" when least is
  // 0) is always expected to be refused.
  if (text.isEmpty() || text.startsWith('-')) return std::nullopt;
  bool ok = false;
  // toLongLong sets ok to false for the 20-digit text because it overflows qlonglong, so that text
  // is expected to be refused for every field.
  const qlonglong value = text.toLongLong(&ok);
  if (!ok || !range.Holds(value)) return std::nullopt;
  return value;
}

// A page that offers fixed checks to the "Add event" dialog.
class ChecksPage : public PageReceiver {
 public:
  // Answers are ignored. The page exists only to supply a fixed entry list.
  virtual ~ChecksPage() = default;
  void OnAnswer(PageMessage, const ProtocolMessage&) override {}
  // A single entry, so the Add event dialog's list fills with exactly one item, which is the count
  // ThresholdField waits for.
  std::vector<PageEntry> Entries() const override { return {{"ftp.example", 0x1111, 5}}; }
};

// Drives a plug-in view. `prepare` sets the other controls, then the typed text goes into the
// number field. When the face reports complete, the record from GetData is loaded into a second,
// newly made view, and the number is read back from that view's field. The taken number is
// therefore what survives the record round trip, not the typed text.
Taken FromView(com::ComPtr<plugins::IGView> (*make)(), QLineEdit* (*field)(QWidget&),
               void (*prepare)(QWidget&), const QString& typed) {
  auto view = make();
  QWidget* face = view_common::ViewFace(view.Get());
  prepare(*face);
  QLineEdit* edit = field(*face);
  edit->setText(typed);
  Taken taken{std::nullopt, {}};
  if (view_common::FaceComplete(view.Get())) {
    plugins::Variant data;
    EXPECT_EQ(view->GetData(&data), com::S_OK);
    // Reopened from its record, the view shows what the record holds.
    auto again = make();
    QWidget* reopened = view_common::ViewFace(again.Get());
    again->SetData(data);
    bool ok = false;
    // A reopened field that does not parse still leaves a number here (zero from toLongLong), and
    // the EXPECT_TRUE below reports it.
    taken.number = field(*reopened)->text().toLongLong(&ok);
    EXPECT_TRUE(ok) << field(*reopened)->text().toStdString();
  } else {
    // A host that skips the check gets no record either.
    plugins::Variant data;
    EXPECT_NE(view->GetData(&data), com::S_OK);
  }
  // The text is read from the first view after GetData, which checks that a refusal leaves the
  // typed text in place.
  taken.shown = edit->text();
  return taken;
}

// Creates a view through the plug-in's create function, asking for the IGView interface. On
// failure the EXPECT records it and an empty pointer is returned.
template <com::HRESULT (*Create)(const com::Guid&, void**)>
com::ComPtr<plugins::IGView> Make() {
  com::ComPtr<plugins::IGView> view;
  EXPECT_EQ(Create(plugins::IGView::kIid, view.PutVoid()), com::S_OK);
  return view;
}

// The id is a non-type template parameter of pointer type, which must point to an object with
// static storage. That is why the ids below are named constexpr arrays and not string literals.
template <const char* Id>
QLineEdit* EditWithId(QWidget& face) {
  return face.findChild<QLineEdit*>(Id);
}

constexpr char kSmtpPort[] = "217";
constexpr char kSnmpEntry[] = "210";
constexpr char kWin2000Ttl[] = "221";

class TypedNumbers : public PagesOnAPeer {
 protected:
  // Registered before the pages are built, so the Add event dialog for kCheckFtpPage receives the
  // ChecksPage entries.
  void BeforePages() override { sheet.RegisterPage(kCheckFtpPage, &checks); }

  // What the pages sent for `action`: a harmless sentinel follows it, so a request that was not
  // sent shows as missing.
  std::vector<ProtocolMessage> SentBy(const std::function<void()>& action) {
    // The action runs first, then the sentinel is queued behind anything it sent.
    action();
    sheet.SendRecord(ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_GET_VERSION));
    std::vector<ProtocolMessage> sent;
    // Requests are read one at a time until the sentinel arrives. If a read returns nothing, the
    // loop ends with whatever was collected, so a missing sentinel shows as a shorter list.
    while (sent.empty() || sent.back().Code() != wire::MSG_GET_VERSION) {
      const auto more = Requests(1);
      if (more.empty()) break;
      sent.insert(sent.end(), more.begin(), more.end());
    }
    return sent;
  }

  static const ProtocolMessage* WithCode(const std::vector<ProtocolMessage>& sent, uint16_t code) {
    for (const auto& message : sent) {
      if (message.Code() == code) return &message;
    }
    return nullptr;
  }

  // A Configuration page field: the other numbers hold values that are taken, Save sends.
  NumberField ConfigurationField(const char* id, const char* label, ValueRange range, uint16_t code) {
    // Before the field under test gets its typed text, the other Configuration fields are set to
    // in-range values, so only the field under test can cause a refusal. That field's own entry in
    // the list is overwritten by the setText that follows.
    return {std::string("Configuration ") + label, label, range, [this, id, code](const QString& typed) {
              for (const auto& [other, text] : {std::pair{"1002", "10"}, {"1010", "10240"}, {"1016", "0"}, {"1017", "1"}})
                config->findChild<QLineEdit*>(other)->setText(text);
              auto* edit = config->findChild<QLineEdit*>(id);
              edit->setText(typed);
              const auto sent = SentBy([&] { config->Save(); });
              const ProtocolMessage* set = WithCode(sent, code);
              // Nothing of the page's is sent while one field is refused.
              if (!set) {
                // Only the sentinel may have been sent, because any other message would mean part
                // of the page was saved despite the refusal.
                EXPECT_EQ(sent.size(), 1u);
              }
              Taken taken{std::nullopt, edit->text()};
              if (set) taken.number = wire::ReadU32Data(*set).value();
              return taken;
            }};
  }

  NumberField HaPortField(const char* pageName) {
    // The page name picks both which page is looked up by object name and which Save and message
    // code are used.
    const bool standby = std::string(pageName) == "StandbyPage";
    return {std::string(pageName) + " port", "Port number:", plugins::kPortRange, [this, standby](const QString& typed) {
              QWidget* page = standby ? static_cast<QWidget*>(sheet.findChild<StandbyPage*>("StandbyPage"))
                                      : static_cast<QWidget*>(sheet.findChild<ActivePage*>("ActivePage"));
              // The peer address is filled in so that the port alone decides whether Save sends.
              page->findChild<view_common::IpAddressEdit*>("1030")->setText("10.0.0.2");
              auto* edit = page->findChild<QLineEdit*>("1002");
              edit->setText(typed);
              const auto sent = SentBy([&] {
                if (standby) {
                  static_cast<StandbyPage*>(page)->Save();
                } else {
                  static_cast<ActivePage*>(page)->Save();
                }
              });
              const ProtocolMessage* set = WithCode(sent, standby ? wire::MSG_SET_STANDBY : wire::MSG_SET_ACTIVE);
              Taken taken{std::nullopt, edit->text()};
              if (set) {
                // The standby record's `port` and the active record's `standbyPort` are the fields
                // that carry the typed port.
                taken.number = standby ? ha::ReadStandby(set->Data()).port : ha::ReadActive(set->Data()).standbyPort;
              }
              return taken;
            }};
  }

  NumberField ThresholdField() {
    return {"Add event threshold", "Number of consecutiv errors:", plugins::kFromOneRange, [this](const QString& typed) {
              // The dialog's event list fills from the registered ChecksPage, and not necessarily
              // at once, so the test pumps until its single entry is there and then selects it
              // before typing the threshold.
              AddEventDialog dialog(&sheet, static_cast<int32_t>(kCheckFtpPage));
              auto* events = dialog.findChild<QTreeWidget*>("1008");
              EXPECT_TRUE(PumpUntil([&] { return events->topLevelItemCount() == 1; }));
              events->setCurrentItem(events->topLevelItem(0));
              events->topLevelItem(0)->setSelected(true);
              SetEdit(dialog, "1002", typed);
              ClickOk(dialog);
              Taken taken{std::nullopt, dialog.findChild<QLineEdit*>("1002")->text()};
              // Only an accepted dialog gives a number. A refused one leaves `number` empty.
              if (dialog.result() == QDialog::Accepted) taken.number = dialog.Result().threshold;
              return taken;
            }};
  }

  template <typename Dialog>
  static NumberField HostPortField(std::string where, const char* label) {
    // The dialog is default-constructed and given a host, so only the port text at 1010 can
    // refuse.
    return {std::move(where), label, plugins::kPortRange, [](const QString& typed) {
              Dialog dialog;
              SetEdit(dialog, "1002", "host.invalid");
              SetEdit(dialog, "1010", typed);
              ClickOk(dialog);
              Taken taken{std::nullopt, dialog.template findChild<QLineEdit*>("1010")->text()};
              // The port is taken from the dialog's Port() text, converted with toLongLong.
              if (dialog.result() == QDialog::Accepted) taken.number = dialog.Port().toLongLong();
              return taken;
            }};
  }

  // A field of a check's dialog (the kind's `form`); the other fields hold values that are taken.
  static NumberField CheckField(CheckForm form, const char* id, const QString& label, ValueRange range,
                                std::function<int64_t(const CheckFields&)> held) {
    // The first kind in CheckKinds() whose form matches is used.
    const CheckKind* kind = nullptr;
    for (const CheckKind& k : CheckKinds()) {
      if (k.form == form && !kind) kind = &k;
    }
    return {std::string(kind->dialogTitle) + " " + label.toStdString(), label, range,
            [kind, id, held](const QString& typed) {
              CheckDialog dialog(*kind, NewCheck(*kind), false);
              // The other fields are filled per form: ICMP sets host, TTL, timeout and interval,
              // URL sets address and interval, and any other form sets host, port, timeout and
              // interval. The field under test is overwritten by the SetEdit after the loop.
              const std::vector<std::pair<const char*, const char*>> others =
                  kind->form == CheckForm::kIcmp ? std::vector<std::pair<const char*, const char*>>{
                                                       {"1002", "host.invalid"}, {"1010", "64"}, {"1016", "5"}, {"1011", "10"}}
                  : kind->form == CheckForm::kUrl
                      ? std::vector<std::pair<const char*, const char*>>{{"1002", "http://host.invalid/"}, {"1010", "10"}}
                      : std::vector<std::pair<const char*, const char*>>{
                            {"1002", "host.invalid"}, {"1010", "21"}, {"1016", "10"}, {"1011", "10"}};
              for (const auto& [other, text] : others) SetEdit(dialog, other, text);
              SetEdit(dialog, id, typed);
              ClickOk(dialog);
              Taken taken{std::nullopt, dialog.findChild<QLineEdit*>(id)->text()};
              if (dialog.result() == QDialog::Accepted) taken.number = held(dialog.Record());
              return taken;
            }};
  }

  static NumberField GnuDipPortField() {
    return {"GnuDIP view server dialog port", "Server update port:", plugins::kPortRange, [](const QString& typed) {
              // Opened with a host and port 3495, then closed through accept() directly instead of
              // an OK click.
              brantix::GnuDipServerDialog dialog("gnudip.invalid", 3495, nullptr);
              SetEdit(dialog, "202", typed);
              dialog.accept();
              Taken taken{std::nullopt, dialog.findChild<QLineEdit*>("202")->text()};
              if (dialog.result() == QDialog::Accepted) taken.number = dialog.Port();
              return taken;
            }};
  }

  std::vector<NumberField> Fields() {
    // Used as `prepare` for the RFC 2136 view, which needs no other control set.
    constexpr auto kNothing = [](QWidget&) {};
    return {
        ConfigurationField("1002", "Check every:", plugins::kDaysOrNeverRange, wire::MSG_SET_VERSION_CHECK_DAYS),
        ConfigurationField("1010", "Log file max size [bytes]:", plugins::kLogLimitRange, wire::MSG_SET_LOG_LIMIT),
        ConfigurationField("1016", "Force updates every:", plugins::kDaysOrNeverRange,
                           wire::MSG_SET_FORCED_UPDATE_DAYS),
        ConfigurationField("1017", "Stop re-enquire after", plugins::kRetryLimitRange, wire::MSG_SET_RETRY_LIMIT),
        HaPortField("StandbyPage"),
        HaPortField("ActivePage"),
        ThresholdField(),
        HostPortField<ProxyDialog>("Proxy dialog port", "Port number:"),
        HostPortField<AddConfigurationDialog>("Setup connection dialog port", "Port:"),
        GnuDipPortField(),
        CheckField(CheckForm::kIcmp, "1010", "TTL [1 - 255]:", kTtlRange,
                   [](const CheckFields& f) { return std::get<records::IcmpCheckFields>(f).ttl; }),
        CheckField(CheckForm::kIcmp, "1016", "Replay timeout (sec):", kIcmpTimeoutRange,
                   [](const CheckFields& f) { return std::get<records::IcmpCheckFields>(f).timeout; }),
        CheckField(CheckForm::kIcmp, "1011", "Ping time interval [min]:", kIntervalRange,
                   [](const CheckFields& f) { return HeaderOf(f).interval; }),
        CheckField(CheckForm::kUrl, "1010", "Check time interval [min]:", kIntervalRange,
                   [](const CheckFields& f) { return HeaderOf(f).interval; }),
        CheckField(CheckForm::kGreeting, "1010", "FTP service port (default 21):", plugins::kPortRange,
                   [](const CheckFields& f) { return std::get<records::GreetingCheckFields>(f).port; }),
        CheckField(CheckForm::kGreeting, "1016", "Replay timeout (sec):", kTimeoutRange,
                   [](const CheckFields& f) { return std::get<records::GreetingCheckFields>(f).timeout; }),
        CheckField(CheckForm::kGreeting, "1011", "Check time interval [min]:", kIntervalRange,
                   [](const CheckFields& f) { return HeaderOf(f).interval; }),
        {"SMTP view custom port", "User define SMTP server port (def. 25):", plugins::kPortRange,
         [](const QString& typed) {
           // Before the port is typed, the face is prepared by checking box 218.
           return FromView(Make<notification::CreateSmtpView>, EditWithId<kSmtpPort>,
                                 [](QWidget& face) { face.findChild<QCheckBox*>("218")->setChecked(true); }, typed);
         }},
        {"SNMP view interface index", "Interface index:", plugins::kFromOneRange,
         [](const QString& typed) {
           // Before the interface index is typed, radio buttons 204 and 212 are checked.
           return FromView(Make<source::CreateSnmpView>, EditWithId<kSnmpEntry>,
                                 [](QWidget& face) {
                                   face.findChild<QRadioButton*>("204")->setChecked(true);
                                   face.findChild<QRadioButton*>("212")->setChecked(true);
                                 },
                                 typed);
         }},
        {"RFC 2136 view time to live", "Time to live [sec]:", plugins::kTtlSecondsRange,
         [kNothing](const QString& typed) {
           return FromView(Make<brantix::CreateWin2000View>, EditWithId<kWin2000Ttl>, kNothing, typed);
         }},
    };
  }

  ChecksPage checks;
};

// Each field is tried with each text in Texts(). For every attempt the test checks the number
// against Expected(), checks that the field still holds the typed text, and checks the message
// boxes: none when the text is taken, exactly one naming the quoted label and the range when it is
// refused.
TEST_F(TypedNumbers, EveryNumberIsTakenAsTypedOrRefusedWithItsFieldAndRange) {
  for (const NumberField& field : Fields()) {
    for (const QString& typed : Texts(field.range)) {
      // A new Boxes for each attempt, so `seen` holds only the boxes shown by this one.
      Boxes boxes;
      const Taken taken = field.take(typed);
      const auto expected = Expected(typed, field.range);
      const std::string where = field.where + " typed \"" + typed.toStdString() + "\"";
      EXPECT_EQ(taken.number, expected) << where;
      EXPECT_EQ(taken.shown, typed) << where << ": the field does not hold what was typed";
      if (expected) {
        EXPECT_TRUE(boxes.seen.empty()) << where;
        continue;
      }
      // ASSERT rather than EXPECT, because the next line indexes `seen[0]`.
      ASSERT_EQ(boxes.seen.size(), 1u) << where;
      const QString& text = boxes.seen[0].text;
      EXPECT_TRUE(text.contains("\"" + field.label + "\"")) << where << ": " << text.toStdString();
      EXPECT_TRUE(text.contains(QString("from %1 to %2").arg(field.range.least).arg(field.range.most)))
          << where << ": " << text.toStdString();
    }
  }
}

// The proxy's blank has a meaning of its own, said beside the fields: both blank is no proxy.
TEST_F(TypedNumbers, TheProxyDialogTakesBothBlankAsNoProxyAndOpensWithTheProxyInUse) {
  Boxes boxes;
  // The "host:port" text is split across the host and port fields when the dialog opens, as the
  // two checks below confirm.
  ProxyDialog blank("proxy.invalid:3128");
  EXPECT_EQ(blank.findChild<QLineEdit*>("1002")->text(), "proxy.invalid");
  EXPECT_EQ(blank.findChild<QLineEdit*>("1010")->text(), "3128");
  EXPECT_TRUE(blank.findChild<QLabel*>("BlankMeaning")->text().contains("no proxy"));
  SetEdit(blank, "1002", "");
  SetEdit(blank, "1010", "");
  ClickOk(blank);
  EXPECT_EQ(blank.result(), QDialog::Accepted);
  // With both fields blank, the dialog is accepted with an empty proxy text and shows no box.
  EXPECT_EQ(blank.ProxyText(), "");
  EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace velmora::tessaly
