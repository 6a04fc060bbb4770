// The Generic view and its "Generic Configuration" dialog: the URL split into host, path and
// query items; query items and reply rules edited, committed and refused; .pcf files loaded and
// saved through the file dialogs; and the settings reaching the view's record only through OK.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <fstream>

#include "platform/persist/atomic_file.h"
#include "plugins/update/settings/generic_settings.h"
#include "plugins/update/settings/pcf_file.h"
#include "plugins/update/view/generic_config_dialog.h"
#include "plugins/update/view/tests/update_view_fixture.h"
#include "plugins/view_common/message_box.h"
#include "plugins/view_common/prompts.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::update {
namespace {

// Answers the dialogs' questions: the file path it is given, and a record of the messages.
class Answerer final : public view_common::PromptAnswerer {
 public:
  // Every message box the code under test raises is recorded, text and caption, and answered with
  // OK; the destructor removes the handler again.
  Answerer() {
    view_common::SetMessageBoxHandler([this](const view_common::BoxRequest& box) {
      messages << box.text;
      captions << box.caption;
      return view_common::BoxAnswer::kOk;
    });
  }
  ~Answerer() { view_common::SetMessageBoxHandler({}); }
  // Both file prompts record the FileChoice they were asked with and return `path`; the tests
  // clear `path` to cancel a file dialog, as the damaged-file test does.
  QString OpenFile(QWidget*, const view_common::FileChoice& choice) override {
    lastChoice = choice;
    return path;
  }
  QString SaveFile(QWidget*, const view_common::FileChoice& choice) override {
    lastChoice = choice;
    return path;
  }
  QString path;
  QStringList messages;
  QStringList captions;
  view_common::FileChoice lastChoice;
};

// Finds a dialog's control by object name; a missing control records a non-fatal failure naming
// the id, and null is still returned.
template <typename T>
T* In(QWidget* dialog, const char* id) {
  T* control = dialog->findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

QStringList Items(QWidget* dialog, const char* id) {
  QStringList items;
  auto* list = In<QListWidget>(dialog, id);
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Clears the edit and types the text key by key, so the edit receives key events as it would from
// a user.
void Type(QWidget* dialog, const char* id, const QString& text) {
  auto* edit = In<QLineEdit>(dialog, id);
  edit->clear();
  QTest::keyClicks(edit, text);
}

void Press(QWidget* dialog, const char* id) { In<QPushButton>(dialog, id)->click(); }

// Carries a user, password, port and a trailing "&" so that committing visibly drops them.
const PcfSettings kSettings{"https://me:pw@dyn.example:8443/nic/update?hostname=###HOST###&myip=###IP###&", true,
                            "<br>", {"good=OK", "badauth=CRITICAL"}};

class GenericDialog : public ::testing::Test {
 protected:
  // A dialog showing `settings`, after its posted refresh.
  std::unique_ptr<GenericConfigDialog> Open(const PcfSettings& settings) {
    // Without processing events, the controls would still be empty when the test reads them.
    auto dialog = std::make_unique<GenericConfigDialog>(nullptr, settings);
    velmora::testing::ProcessEvents();
    return dialog;
  }
  // answerer is declared before answering, so it is built first and outlives the scoped
  // registration that points at it.
  Answerer answerer;
  view_common::ScopedPromptAnswerer answering{&answerer};
  velmora::testing::TempMachineRoot root;
};

TEST_F(GenericDialog, ShowsHostAndPathQueryItemsAndTheOtherSettings) {
  const struct {
    const char* url;
    const char* shown;
    const char* scheme;
    QStringList items;
  } cases[] = {
      {"http://dyn.example/nic/update?hostname=###HOST###&myip=###IP###", "dyn.example/nic/update", "http://",
       {"hostname=###HOST###", "myip=###IP###"}},
      // User, password and port are not shown; the scheme is kept.
      {"https://me:pw@dyn.example:8443/u?a=1&&b=2&", "dyn.example/u", "https://", {"a=1", "", "b=2"}},
      {"HTTP://Dyn.Example", "dyn.example", "http://", {}},
      {"", "", "http://", {}},
      {"dyn.example/u?a=1", "", "http://", {}},
      {"ftp://dyn.example/u?a=1", "", "http://", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto dialog = Open({c.url, true, "<br>", {"good=OK", "bad=ERROR"}});
    EXPECT_EQ(In<QLineEdit>(dialog.get(), "201")->text(), c.shown);
    bool schemeShown = false;
    // The scheme is shown in a label of its own, so any label with the expected text passes.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) schemeShown |= label->text() == c.scheme;
    EXPECT_TRUE(schemeShown);
    EXPECT_EQ(Items(dialog.get(), "207"), c.items);
    EXPECT_TRUE(In<QCheckBox>(dialog.get(), "204")->isChecked());
    EXPECT_EQ(In<QLineEdit>(dialog.get(), "208")->text(), "<br>");
    EXPECT_EQ(Items(dialog.get(), "218"), (QStringList{"good=OK", "bad=ERROR"}));
  }
  // Empty settings check the fixed parts: the title, the four values offered for query items (the
  // box also takes typed ones), and the three status words for rules, which can only be picked
  // from the list.
  auto dialog = Open({});
  EXPECT_EQ(dialog->windowTitle(), "Generic Configuration");
  auto* values = In<QComboBox>(dialog.get(), "216");
  ASSERT_EQ(values->count(), 4);
  EXPECT_EQ(values->itemText(0), "###HOST###");
  EXPECT_EQ(values->itemText(3), "###PASSWORD###");
  EXPECT_TRUE(values->isEditable());
  auto* words = In<QComboBox>(dialog.get(), "217");
  ASSERT_EQ(words->count(), 3);
  EXPECT_EQ(words->itemText(2), "CRITICAL");
  EXPECT_FALSE(words->isEditable());
}

TEST_F(GenericDialog, QueryItemsAreChosenAddedAndDeleted) {
  auto dialog = Open({"http://d.example/u?a=1&plain&c=x=y", false, "", {}});
  auto* items = In<QListWidget>(dialog.get(), "207");
  auto* key = In<QLineEdit>(dialog.get(), "202");
  auto* value = In<QComboBox>(dialog.get(), "216");

  items->setCurrentRow(2);  // the text after the first "=" is the value
  EXPECT_EQ(key->text(), "c");
  EXPECT_EQ(value->currentText(), "x=y");
  items->setCurrentRow(1);  // an item without "=" changes nothing
  EXPECT_EQ(key->text(), "c");

  key->clear();
  Press(dialog.get(), "205");  // no key: nothing added, the value stays
  EXPECT_EQ(items->count(), 3);
  EXPECT_EQ(value->currentText(), "x=y");
  Type(dialog.get(), "202", "ip");
  // Index 1 of the value list is "###IP###", as the expected item below shows; a successful add
  // clears both key and value.
  value->setCurrentIndex(1);
  Press(dialog.get(), "205");
  EXPECT_EQ(Items(dialog.get(), "207"), (QStringList{"a=1", "plain", "c=x=y", "ip=###IP###"}));
  EXPECT_TRUE(key->text().isEmpty());
  EXPECT_TRUE(value->currentText().isEmpty());

  // Button 206 deletes the chosen row, here "plain".
  items->setCurrentRow(1);
  Press(dialog.get(), "206");
  EXPECT_EQ(Items(dialog.get(), "207"), (QStringList{"a=1", "c=x=y", "ip=###IP###"}));
}

TEST_F(GenericDialog, RulesAreChosenAddedAndDeleted) {
  auto dialog = Open({"", false, "", {"good=OK", "odd=unknown"}});
  auto* rules = In<QListWidget>(dialog.get(), "218");
  auto* pattern = In<QLineEdit>(dialog.get(), "203");
  auto* word = In<QComboBox>(dialog.get(), "217");

  rules->setCurrentRow(0);
  EXPECT_EQ(pattern->text(), "good");
  EXPECT_EQ(word->currentText(), "OK");
  rules->setCurrentRow(1);  // a word the list does not offer leaves none chosen
  EXPECT_EQ(pattern->text(), "odd");
  EXPECT_EQ(word->currentIndex(), -1);

  pattern->clear();
  word->setCurrentIndex(2);
  Press(dialog.get(), "220");  // no returned string: nothing added
  EXPECT_EQ(rules->count(), 2);
  Type(dialog.get(), "203", "911");
  word->setCurrentIndex(-1);
  Press(dialog.get(), "220");  // no status: nothing added
  EXPECT_EQ(rules->count(), 2);
  // With both a returned string and a word (index 2, "CRITICAL"), the rule is added at the end as
  // "911=CRITICAL", not in sorted order, and both inputs are cleared.
  word->setCurrentIndex(2);
  Press(dialog.get(), "220");
  EXPECT_EQ(Items(dialog.get(), "218"), (QStringList{"good=OK", "odd=unknown", "911=CRITICAL"}));
  EXPECT_TRUE(pattern->text().isEmpty());
  EXPECT_EQ(word->currentIndex(), -1);

  // Button 221 deletes the chosen rule.
  rules->setCurrentRow(0);
  Press(dialog.get(), "221");
  EXPECT_EQ(Items(dialog.get(), "218"), (QStringList{"odd=unknown", "911=CRITICAL"}));
}

TEST_F(GenericDialog, OkCommitsTheUrlFromHostPathAndItems) {
  auto dialog = Open(kSettings);
  // Only the checkbox and token change, so the committed URL shows what rebuilding from host, path
  // and items alone does to kSettings.
  In<QCheckBox>(dialog.get(), "204")->setChecked(false);
  Type(dialog.get(), "208", "|");
  // Pressing "1" must accept the dialog without raising any message.
  Press(dialog.get(), "1");
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(answerer.messages.isEmpty());
  // The https scheme stays; user, password and port are gone; empty items are left out.
  EXPECT_EQ(dialog->Url(), "https://dyn.example/nic/update?hostname=###HOST###&myip=###IP###");
  EXPECT_FALSE(dialog->Basic());
  EXPECT_EQ(dialog->Token(), "|");
  EXPECT_EQ(dialog->Rules(), (std::vector<std::string>{"good=OK", "badauth=CRITICAL"}));

  // A scheme typed into the host box chooses it.
  auto typed = Open({});
  // The scheme typed with the host is lowered to "https" and used instead of the label's scheme,
  // without doubling it.
  Type(typed.get(), "201", "HTTPS://d.example/x");
  Press(typed.get(), "1");
  EXPECT_EQ(typed->Url(), "https://d.example/x");
}

TEST_F(GenericDialog, OkWithAnInvalidUrlShowsTheMessageAndKeepsTheDialogOpen) {
  // Each case gives a host box that cannot make a valid URL: empty, a port above 65535, or a space
  // in the host.
  const std::string longPath(260, 'p');
  const char* invalid[] = {"", "d.example:99999/u", "bad host/u"};
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    answerer.messages.clear();
    answerer.captions.clear();
    auto dialog = Open({"http://old.example/", false, "", {}});
    dialog->show();
    Type(dialog.get(), "201", QString::fromLatin1(text));
    Press(dialog.get(), "1");
    // Commit fails, so OK shows kUrlError with no caption and does not close; Url() keeps the last
    // committed value.
    EXPECT_EQ(answerer.messages, QStringList{GenericConfigDialog::kUrlError});
    EXPECT_EQ(answerer.captions, QStringList{QString()});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Url(), "http://old.example/");
  }
  // A URL longer than a record text is refused rather than cut.
  auto dialog = Open({});
  Type(dialog.get(), "201", QString::fromStdString("d.example/" + longPath));
  answerer.messages.clear();
  Press(dialog.get(), "1");
  EXPECT_EQ(answerer.messages.size(), 1);
  EXPECT_EQ(dialog->Url(), "");
}

TEST_F(GenericDialog, SaveWritesThePcfFileAndLoadBringsItBack) {
  answerer.path = QString::fromStdString(root.path() + "/saved.pcf");
  auto dialog = Open(kSettings);
  Press(dialog.get(), "219");
  EXPECT_EQ(answerer.lastChoice.defaultSuffix, "pcf");
  EXPECT_EQ(answerer.lastChoice.initialName, "*.pcf");
  EXPECT_EQ(answerer.lastChoice.nameFilters.value(0), "Parsing Configuration Files (*.pcf)");
  // Save commits first, so the file holds the rebuilt URL without user, password, port or trailing
  // "&", exactly as WritePcf writes those settings.
  const PcfSettings committed{"https://dyn.example/nic/update?hostname=###HOST###&myip=###IP###", true, "<br>",
                              kSettings.rules};
  EXPECT_EQ(persist::ReadTextFile(answerer.path.toStdString()), WritePcf(committed));

  auto other = Open({});
  // Button 215 loads into an empty dialog, and ProcessEvents lets the posted refresh show the
  // loaded settings.
  Press(other.get(), "215");
  velmora::testing::ProcessEvents();
  EXPECT_EQ(In<QLineEdit>(other.get(), "201")->text(), "dyn.example/nic/update");
  EXPECT_EQ(Items(other.get(), "207"), (QStringList{"hostname=###HOST###", "myip=###IP###"}));
  EXPECT_TRUE(In<QCheckBox>(other.get(), "204")->isChecked());
  EXPECT_EQ(Items(other.get(), "218"), (QStringList{"good=OK", "badauth=CRITICAL"}));
  // OK on the loaded dialog rebuilds exactly the saved URL, so saving and loading lose nothing
  // further.
  Press(other.get(), "1");
  EXPECT_EQ(other->Url(), committed.url);
  EXPECT_TRUE(answerer.messages.isEmpty());
}

TEST_F(GenericDialog, SaveWithAnInvalidUrlWritesNothingAndSaysNothing) {
  answerer.path = QString::fromStdString(root.path() + "/never.pcf");
  // An empty URL fails Commit, and Save then neither writes the file nor raises a message.
  auto dialog = Open({});
  Press(dialog.get(), "219");
  EXPECT_FALSE(persist::ReadFile(answerer.path.toStdString()));
  EXPECT_TRUE(answerer.messages.isEmpty());
}

TEST_F(GenericDialog, ADamagedFileGivesAMessageAndChangesNothing) {
  answerer.path = QString::fromStdString(root.path() + "/damaged.pcf");
  // Text without any .pcf entries makes loading fail.
  std::ofstream(answerer.path.toStdString(), std::ios::binary) << "no entries in here";
  auto dialog = Open(kSettings);
  // A token typed before loading shows that a failed load leaves the controls alone: the token and
  // the host box keep their values.
  Type(dialog.get(), "208", "typed");
  Press(dialog.get(), "215");
  velmora::testing::ProcessEvents();
  EXPECT_EQ(answerer.messages.size(), 1);
  EXPECT_EQ(In<QLineEdit>(dialog.get(), "208")->text(), "typed");
  EXPECT_EQ(In<QLineEdit>(dialog.get(), "201")->text(), "dyn.example/nic/update");

  // A cancelled file dialog does nothing at all.
  answerer.path.clear();
  answerer.messages.clear();
  Press(dialog.get(), "215");
  // Load and save with an empty path both return without any message or change.
  Press(dialog.get(), "219");
  velmora::testing::ProcessEvents();
  EXPECT_TRUE(answerer.messages.isEmpty());
  EXPECT_EQ(In<QLineEdit>(dialog.get(), "208")->text(), "typed");
}

TEST_F(GenericDialog, IsPictured) {
  auto dialog = Open(kSettings);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(dialog.get(), "Update.Generic.Configuration").empty());
}

class GenericViewConfigure : public UpdateViews {
 protected:
  // Clicks "Configure..." and, in the dialog it opens, runs `inDialog` and presses `button`.
  void Configure(plugins::IGView* view, std::function<void(QWidget*)> inDialog, const char* button) {
    // exec() blocks inside the view's click until the dialog closes, so the work in the dialog is
    // queued on a timer beforehand, and `ran` proves it happened.
    bool ran = false;
    // A real timer: it fires once the dialog's event loop runs, after the dialog's posted refresh.
    QTimer::singleShot(std::chrono::milliseconds(10), [&] {
      // A failed ASSERT here returns only from the lambda, leaving `ran` false for the check
      // below.
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      inDialog(dialog);
      Press(dialog, button);
      ran = true;
      // Closing a still-visible dialog ends its exec() even when the pressed button did not, such
      // as an OK refused for a bad URL, so the test cannot hang.
      if (dialog->isVisible()) dialog->close();
    });
    Click(view, "215");
    EXPECT_TRUE(ran);
  }
  GenericSettings Stored(plugins::IGView* view) {
    // With no stored record, an empty byte vector is read instead.
    const std::vector<uint8_t> bytes = StoredRecord(view).value_or(std::vector<uint8_t>{});
    GenericSettings settings;
    plugins::SettingsReader record(bytes);
    EXPECT_TRUE(ReadGenericSettings(record, settings));
    return settings;
  }
};

TEST_F(GenericViewConfigure, OkHandsTheDialogsSettingsToTheViewAndCancelDoesNot) {
  auto view = velmora::testing::CreateViewByProgId("Update.Generic");
  ASSERT_TRUE(view);
  AddHost(view.Get(), "home.example");
  TypeInto(view.Get(), "202", "user");
  TypeInto(view.Get(), "203", "pw");
  Configure(
      view.Get(),
      [](QWidget* dialog) {
        // Inside the dialog: host and path, one query item h=###HOST### (value index 0), Basic on,
        // one rule good=OK (word index 0) and the token ";".
        Type(dialog, "201", "dyn.example/update");
        Type(dialog, "202", "h");
        In<QComboBox>(dialog, "216")->setCurrentIndex(0);
        Press(dialog, "205");
        In<QCheckBox>(dialog, "204")->setChecked(true);
        Type(dialog, "203", "good");
        In<QComboBox>(dialog, "217")->setCurrentIndex(0);
        Press(dialog, "220");
        Type(dialog, "208", ";");
      },
      "1");
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "213")->text(), "http://dyn.example/update?h=###HOST###");
  const GenericSettings expected{{"home.example"}, "user", "pw", "http://dyn.example/update?h=###HOST###", true, ";",
                                 {"good=OK"}};
  EXPECT_EQ(Stored(view.Get()), expected);

  Configure(
      view.Get(),
      [](QWidget* dialog) {
        // Reopening shows what OK committed; the changes made next are dropped by pressing "2", so
        // the stored record still equals `expected`.
        EXPECT_EQ(In<QLineEdit>(dialog, "201")->text(), "dyn.example/update");
        EXPECT_EQ(Items(dialog, "218"), QStringList{"good=OK"});
        Type(dialog, "201", "other.example");
        In<QCheckBox>(dialog, "204")->setChecked(false);
      },
      "2");
  EXPECT_EQ(Stored(view.Get()), expected);
}

}  // namespace
}  // namespace velmora::update
