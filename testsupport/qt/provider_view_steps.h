#pragma once
// What the tests of provider views share: a machine root with a view module registered, views
// created by their ProgIDs as the console creates them, records handed in and taken out as the
// console stores them, and steps that type into a face, click its buttons and choose rows.
// Header only: the test links the view library and velmora_qt_testsupport.

#include <gtest/gtest.h>

#include <optional>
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

  TempMachineRoot root;

 private:
  const char* module_;
};

}  // namespace velmora::testing
