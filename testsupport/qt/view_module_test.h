#pragma once
// What tests of plug-in views share: a machine root with a view module registered, views created
// by their ProgIDs as the console creates them, the controls of a face by their ids and worked as
// the administrator works them, settings records handed in and taken out as the console stores
// them, what a view class says of itself, and the installation step listing a module's views for
// the console. Header only: the test links the view library and velmora_qt_testsupport.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QTest>
#include <QWidget>

#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"
#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/temp_root.h"
#include "tools/setup/module_registration.h"

namespace velmora::testing {

// A control of the view's face by its id.
template <typename T>
T* FaceControl(plugins::IGView* view, const char* id) {
  T* control = view_common::ViewFace(view)->findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

inline com::ComPtr<plugins::IGView> CreateViewByProgId(std::string_view progId) {
  auto view = view_common::CreateView(progId);
  EXPECT_TRUE(view) << progId;
  return view;
}

// The record the console would store from the view; nullopt when GetData fails.
inline std::optional<std::vector<uint8_t>> StoredRecord(plugins::IGView* view) {
  plugins::Variant data;
  if (com::FAILED(view->GetData(&data))) return std::nullopt;
  return plugins::StoredSettingsBytes(data);
}

inline void GiveRecord(plugins::IGView* view, std::vector<uint8_t> record) {
  ASSERT_EQ(view->SetData(plugins::SettingsToVariant(std::move(record))), com::S_OK);
}

// What a view class says of itself and how the installation registered it.
struct ViewClassFacts {
  const char* progId;
  com::Guid clsid;
  com::Guid defaultIid;
  const char* displayName;
  int32_t id;
  int32_t timeInterval;
  std::string toolboxBitmap;  // the control entry's value after the module's folder: "SourceView.so, 102"
};

inline void ExpectViewClass(const ViewClassFacts& facts) {
  SCOPED_TRACE(facts.progId);
  com::Guid clsid;
  ASSERT_EQ(com::CLSIDFromProgID(facts.progId, &clsid), com::S_OK);
  EXPECT_EQ(clsid, facts.clsid);
  registry::Key bitmap;
  std::string text;
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::ClassesRoot, "CLSID\\" + clsid.ToString() + "\\ToolboxBitmap32",
                                  bitmap).ok());
  ASSERT_TRUE(bitmap.GetString("", text).ok());
  EXPECT_TRUE(text.ends_with(facts.toolboxBitmap)) << text;

  auto view = CreateViewByProgId(facts.progId);
  ASSERT_TRUE(view);
  plugins::BSTR name;
  int16_t need = 0;
  int32_t id = 0, interval = -1, width = 0, height = 0;
  ASSERT_EQ(view->GetDisplayName(&name), com::S_OK);
  ASSERT_EQ(view->NeedConfiguration(&need), com::S_OK);
  ASSERT_EQ(view->GetID(&id), com::S_OK);
  ASSERT_EQ(view->GetTimeInterval(&interval), com::S_OK);
  EXPECT_EQ(name, facts.displayName);
  EXPECT_EQ(need, 1);
  EXPECT_EQ(id, facts.id);
  EXPECT_EQ(interval, facts.timeInterval);

  // The class's own default interface reaches the face, as IViewWindow does.
  com::ComPtr<view_common::IViewWindow> window;
  ASSERT_EQ(view->QueryInterface(facts.defaultIid, window.PutVoid()), com::S_OK);
  QWidget* face = nullptr;
  ASSERT_EQ(window->get_HWND(&face), com::S_OK);
  EXPECT_EQ(face, view_common::ViewFace(view.Get()));
  ASSERT_EQ(view->GetOrgSize(&width, &height), com::S_OK);
  EXPECT_GE(width, face->minimumSizeHint().width());
  EXPECT_GE(height, face->minimumSizeHint().height());
}

// Runs velmora-setup over the built modules and the component lists in `componentDir`, expects it
// to register `module`, and returns the view ProgIDs it listed for the console under `kind`, each
// of which creates a view with a face.
inline std::vector<std::string> SetupListedViews(const std::string& componentDir, const std::string& module,
                                                 const char* kind) {
  const auto run = RunCommand({ProgramPath("velmora-setup"), "--modules", BuildDir() + "/lib", "--components",
                               componentDir});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(module + ": ok"), std::string::npos) << run.out;
  const std::vector<std::string> listed = view_common::ListedViewProgIds(kind);
  for (const std::string& progId : listed) {
    auto view = view_common::CreateView(progId);
    EXPECT_TRUE(view) << progId;
    if (view) {
      EXPECT_NE(view_common::ViewFace(view.Get()), nullptr) << progId;
    }
  }
  return listed;
}

// Replaces the text of an edit by typing.
inline void TypeInto(plugins::IGView* view, const char* id, const QString& text) {
  auto* edit = FaceControl<QLineEdit>(view, id);
  ASSERT_NE(edit, nullptr) << id;
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

inline void Click(plugins::IGView* view, const char* id) {
  auto* button = FaceControl<QAbstractButton>(view, id);
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// One thing the administrator does on a face.
struct FaceStep {
  enum Kind { Type, ClickButton, ChooseRow, TypeInCombo };
  Kind kind;
  const char* id;
  std::string text{};  // Type, TypeInCombo
  int row = 0;         // ChooseRow: a list box's or drop-down's row
};

inline FaceStep TypeStep(const char* id, std::string text) { return {FaceStep::Type, id, std::move(text)}; }
inline FaceStep ClickStep(const char* id) { return {FaceStep::ClickButton, id}; }
inline FaceStep ChooseStep(const char* id, int row) { return {FaceStep::ChooseRow, id, {}, row}; }
inline FaceStep ComboTypeStep(const char* id, std::string text) {
  return {FaceStep::TypeInCombo, id, std::move(text)};
}

inline void RunStep(plugins::IGView* view, const FaceStep& step) {
  QWidget* face = view_common::ViewFace(view);
  switch (step.kind) {
    case FaceStep::Type: {
      auto* edit = FaceControl<QLineEdit>(view, step.id);
      ASSERT_NE(edit, nullptr);
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromStdString(step.text));
      break;
    }
    case FaceStep::ClickButton: {
      auto* button = FaceControl<QAbstractButton>(view, step.id);
      ASSERT_NE(button, nullptr);
      button->click();
      break;
    }
    case FaceStep::ChooseRow:
      if (auto* list = face->findChild<QListWidget*>(QString::fromLatin1(step.id))) {
        list->setCurrentRow(step.row);
      } else {
        auto* combo = FaceControl<QComboBox>(view, step.id);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(step.row);
      }
      break;
    case FaceStep::TypeInCombo: {
      auto* combo = FaceControl<QComboBox>(view, step.id);
      ASSERT_NE(combo, nullptr);
      ASSERT_NE(combo->lineEdit(), nullptr);
      QTest::keyClicks(combo->lineEdit(), QString::fromStdString(step.text));
      break;
    }
  }
}

// What a provider view class must say of itself.
struct ExpectedView {
  ViewClassFacts view;
  const char* passwordId;  // the edit that hides its text; null for none
};

// A settings record for a view, by name.
struct RecordCase {
  const char* name;
  const char* progId;
  std::vector<uint8_t> record;
};

// A record typed into a face, and what the workers' reader must find in it.
struct CheckedTypedCase {
  const char* name;
  const char* progId;
  std::function<void(plugins::IGView*)> type;
  std::function<void(std::span<const uint8_t>)> check;
};

// What is typed into a face, and the record the workers' code writes for the same settings.
struct TypedCase {
  const char* name;
  const char* progId;
  std::vector<FaceStep> steps;
  std::vector<uint8_t> expected;
};

// A machine root with one view module registered.
class ViewModuleTest : public ::testing::Test {
 protected:
  explicit ViewModuleTest(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {}

  void SetUp() override {
    const auto registered = setup::RegisterModule(ModulePath(moduleFile_));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  static com::ComPtr<plugins::IGView> Create(std::string_view progId) { return CreateViewByProgId(progId); }
  static std::optional<std::vector<uint8_t>> Stored(plugins::IGView* view) { return StoredRecord(view); }
  static void Give(plugins::IGView* view, std::vector<uint8_t> record) { GiveRecord(view, std::move(record)); }

  // Shows the view's face at that size, as a dialog hosting it shows it.
  static QWidget* ShowFace(plugins::IGView* view, QSize size) {
    QWidget* face = view_common::ViewFace(view);
    face->resize(size);
    face->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(face));
    return face;
  }

  // The class is registered as a control of the module, describes itself as an update view and
  // hides only its password's text.
  static void ExpectDescribed(const ExpectedView& d) {
    ExpectViewClass(d.view);
    SCOPED_TRACE(d.view.progId);
    auto view = Create(d.view.progId);
    ASSERT_TRUE(view);
    for (auto* edit : view_common::ViewFace(view.Get())->findChildren<QLineEdit*>()) {
      const bool password = d.passwordId && edit->objectName() == d.passwordId;
      EXPECT_EQ(edit->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal)
          << edit->objectName().toStdString();
    }
  }

  // Each record given to a new view comes back byte for byte.
  static void ExpectRecordsComeBack(const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) ExpectRoundTrip(c);
  }

  // SetData shows the record and GetData gives it back byte for byte.
  static void ExpectRoundTrip(const RecordCase& c) {
    SCOPED_TRACE(c.name);
    auto view = Create(c.progId);
    ASSERT_TRUE(view);
    Give(view.Get(), c.record);
    EXPECT_EQ(Stored(view.Get()), c.record);
  }

  // Each record typed into a new view's face reads as the case expects.
  static void ExpectTypedRecords(const std::vector<CheckedTypedCase>& cases) {
    for (const CheckedTypedCase& c : cases) {
      SCOPED_TRACE(c.name);
      auto view = Create(c.progId);
      ASSERT_TRUE(view);
      c.type(view.Get());
      const auto stored = Stored(view.Get());
      ASSERT_TRUE(stored);
      c.check(*stored);
    }
  }

  // The steps typed into a new view's face give the record expected.
  static void ExpectTyped(const TypedCase& c) {
    SCOPED_TRACE(c.name);
    auto view = Create(c.progId);
    ASSERT_TRUE(view);
    for (const FaceStep& step : c.steps) RunStep(view.Get(), step);
    EXPECT_EQ(Stored(view.Get()), c.expected);
  }

  // A picture of each view's face, showing the first record of it; how many views were pictured.
  static size_t PictureEach(const std::vector<RecordCase>& cases) {
    std::set<std::string> pictured;
    for (const RecordCase& c : cases) {
      if (!pictured.insert(c.progId).second) continue;
      auto view = Create(c.progId);
      if (!view) continue;
      Give(view.Get(), c.record);
      EXPECT_FALSE(SaveScreenshot(view_common::ViewFace(view.Get()), c.progId).empty()) << c.progId;
    }
    return pictured.size();
  }

  TempMachineRoot root;

 private:
  std::string moduleFile_;
};

// velmora-setup run under the current machine root on the build's modules with the component
// lists in `componentDir`: it registers the module and lists `progIds` under the console's key
// for `kind`, in that order, and the console creates each of them, whose plug-in id is its place
// in the list.
inline void ExpectSetupListsTheViews(const std::string& componentDir, const std::string& moduleFile,
                                     const char* kind, const std::vector<std::string>& progIds) {
  const auto run = RunCommand(
      {ProgramPath("velmora-setup"), "--modules", BuildDir() + "/lib", "--components", componentDir});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(moduleFile + ": ok"), std::string::npos) << run.out;

  ASSERT_EQ(view_common::ListedViewProgIds(kind), progIds);
  int32_t expectedId = 1;
  for (const std::string& progId : progIds) {
    auto view = view_common::CreateView(progId);
    ASSERT_TRUE(view) << progId;
    int32_t id = 0;
    ASSERT_EQ(view->GetID(&id), com::S_OK);
    EXPECT_EQ(id, expectedId++) << progId;
    EXPECT_NE(view_common::ViewFace(view.Get()), nullptr) << progId;
  }
}

}  // namespace velmora::testing
