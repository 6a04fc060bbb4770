#pragma once
// What the tests of provider views share: a machine root with a view module registered, views
// created by their ProgIDs as the console creates them, records handed in and taken out as the
// console stores them, and steps that type into a face, click its buttons and choose rows.
// Header only: the test links the view library and velmora_qt_testsupport.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"
#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/temp_root.h"
#include "tools/setup/module_registration.h"

namespace velmora::testing {

// A control of the view's face by its id.
template <typename T>
T* ViewControl(plugins::IGView* view, const char* id) {
  T* control = views::ViewFace(view)->findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

// One thing the administrator does on a face.
struct FaceStep {
  enum Kind { Type, Click, ChooseRow, TypeInCombo };
  Kind kind;
  const char* id;
  std::string text{};  // Type, TypeInCombo
  int row = 0;         // ChooseRow: a list box's or drop-down's row
};

inline FaceStep TypeStep(const char* id, std::string text) { return {FaceStep::Type, id, std::move(text)}; }
inline FaceStep ClickStep(const char* id) { return {FaceStep::Click, id}; }
inline FaceStep ChooseStep(const char* id, int row) { return {FaceStep::ChooseRow, id, {}, row}; }
inline FaceStep ComboTypeStep(const char* id, std::string text) {
  return {FaceStep::TypeInCombo, id, std::move(text)};
}

inline void RunStep(plugins::IGView* view, const FaceStep& step) {
  QWidget* face = views::ViewFace(view);
  switch (step.kind) {
    case FaceStep::Type: {
      auto* edit = ViewControl<QLineEdit>(view, step.id);
      ASSERT_NE(edit, nullptr);
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromStdString(step.text));
      break;
    }
    case FaceStep::Click: {
      auto* button = ViewControl<QAbstractButton>(view, step.id);
      ASSERT_NE(button, nullptr);
      button->click();
      break;
    }
    case FaceStep::ChooseRow:
      if (auto* list = face->findChild<QListWidget*>(QString::fromLatin1(step.id))) {
        list->setCurrentRow(step.row);
      } else {
        auto* combo = ViewControl<QComboBox>(view, step.id);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(step.row);
      }
      break;
    case FaceStep::TypeInCombo: {
      auto* combo = ViewControl<QComboBox>(view, step.id);
      ASSERT_NE(combo, nullptr);
      ASSERT_NE(combo->lineEdit(), nullptr);
      QTest::keyClicks(combo->lineEdit(), QString::fromStdString(step.text));
      break;
    }
  }
}

// What a provider view class must say of itself.
struct ExpectedView {
  const char* progId;
  com::Guid clsid;
  com::Guid defaultIid;
  const char* displayName;
  int32_t id;
  const char* toolboxBitmap;
  const char* passwordId;  // the edit that hides its text; null for none
};

// A settings record as the workers' code writes it, for the view `progId`.
struct RecordCase {
  const char* name;
  const char* progId;
  std::vector<uint8_t> record;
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
  explicit ViewModuleTest(const char* module) : module_(module) {}

  void SetUp() override {
    const auto registered = setup::RegisterModule(ModulePath(module_));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  static com::ComPtr<plugins::IGView> Create(const std::string& progId) {
    auto view = views::CreateView(progId);
    EXPECT_TRUE(view) << progId;
    return view;
  }

  // The record the console would store from the view; nullopt when GetData fails.
  static std::optional<std::vector<uint8_t>> Stored(plugins::IGView* view) {
    plugins::Variant data;
    if (com::FAILED(view->GetData(&data))) return std::nullopt;
    return plugins::StoredSettingsBytes(data);
  }

  static void Give(plugins::IGView* view, std::vector<uint8_t> record) {
    ASSERT_EQ(view->SetData(plugins::SettingsToVariant(std::move(record))), com::S_OK);
  }

  // The toolbox bitmap entry of a registered view class.
  static std::string ToolboxBitmap(const com::Guid& clsid) {
    registry::Key bitmap;
    std::string text;
    if (!registry::Key::Open(registry::HiveId::ClassesRoot, "CLSID\\" + clsid.ToString() + "\\ToolboxBitmap32", bitmap)
             .ok() ||
        !bitmap.GetString("", text).ok()) {
      return {};
    }
    return text;
  }

  // The class is registered as a control of the module, describes itself as an update view and
  // hides only its password's text.
  void ExpectDescribed(const ExpectedView& d) {
    SCOPED_TRACE(d.progId);
    com::Guid clsid;
    ASSERT_EQ(com::CLSIDFromProgID(d.progId, &clsid), com::S_OK);
    EXPECT_EQ(clsid, d.clsid);
    EXPECT_TRUE(ToolboxBitmap(clsid).ends_with(std::string(module_) + ", " + d.toolboxBitmap));

    auto view = Create(d.progId);
    ASSERT_TRUE(view);
    plugins::BSTR name;
    int16_t need = 0;
    int32_t id = 0, interval = -1, width = 0, height = 0;
    ASSERT_EQ(view->GetDisplayName(&name), com::S_OK);
    ASSERT_EQ(view->NeedConfiguration(&need), com::S_OK);
    ASSERT_EQ(view->GetID(&id), com::S_OK);
    ASSERT_EQ(view->GetTimeInterval(&interval), com::S_OK);
    EXPECT_EQ(name, d.displayName);
    EXPECT_EQ(need, 1);
    EXPECT_EQ(id, d.id);
    EXPECT_EQ(interval, 0);

    // The class's own default interface reaches the face, as IViewWindow does.
    com::ComPtr<views::IViewWindow> window;
    ASSERT_EQ(view->QueryInterface(d.defaultIid, window.PutVoid()), com::S_OK);
    QWidget* face = nullptr;
    ASSERT_EQ(window->get_HWND(&face), com::S_OK);
    EXPECT_EQ(face, views::ViewFace(view.Get()));
    ASSERT_EQ(view->GetOrgSize(&width, &height), com::S_OK);
    EXPECT_GE(width, face->minimumSizeHint().width());
    EXPECT_GE(height, face->minimumSizeHint().height());
    for (auto* edit : face->findChildren<QLineEdit*>()) {
      const bool password = d.passwordId && edit->objectName() == d.passwordId;
      EXPECT_EQ(edit->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal)
          << edit->objectName().toStdString();
    }
  }

  // SetData shows the record and GetData gives it back byte for byte.
  void ExpectRoundTrip(const RecordCase& c) {
    SCOPED_TRACE(c.name);
    auto view = Create(c.progId);
    ASSERT_TRUE(view);
    Give(view.Get(), c.record);
    EXPECT_EQ(Stored(view.Get()), c.record);
  }

  void ExpectTyped(const TypedCase& c) {
    SCOPED_TRACE(c.name);
    auto view = Create(c.progId);
    ASSERT_TRUE(view);
    for (const FaceStep& step : c.steps) RunStep(view.Get(), step);
    EXPECT_EQ(Stored(view.Get()), c.expected);
  }

  // A picture of each view's face, showing the first record of it; how many views were pictured.
  size_t PictureEach(const std::vector<RecordCase>& cases) {
    std::set<std::string> pictured;
    for (const RecordCase& c : cases) {
      if (!pictured.insert(c.progId).second) continue;
      auto view = Create(c.progId);
      if (!view) continue;
      Give(view.Get(), c.record);
      EXPECT_FALSE(SaveScreenshot(views::ViewFace(view.Get()), c.progId).empty()) << c.progId;
    }
    return pictured.size();
  }

  TempMachineRoot root;

 private:
  const char* module_;
};

}  // namespace velmora::testing
