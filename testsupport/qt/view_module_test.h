#pragma once
// Tests of a view module (SourceView.so ...): a machine root with the module registered, views
// created by their ProgIDs as the console creates them, their controls found by id and worked as
// the administrator works them, and the records going in and out as the console hands them over
// and stores them. Also the installation step listing a module's views for the console.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"
#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"
#include "tools/setup/module_registration.h"

namespace velmora::testing {

// A control of the view's face by its id.
template <typename T>
T* Control(plugins::IGView* view, const char* id) {
  T* control = views::ViewFace(view)->findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

// Replaces the text of an edit by typing.
inline void TypeInto(plugins::IGView* view, const char* id, const QString& text) {
  auto* edit = Control<QLineEdit>(view, id);
  ASSERT_NE(edit, nullptr) << id;
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

inline void Click(plugins::IGView* view, const char* id) {
  auto* button = Control<QAbstractButton>(view, id);
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// What a view class says of itself and how its module registers it.
struct ViewFacts {
  const char* progId;
  com::Guid clsid;
  com::Guid defaultIid;
  const char* displayName;
  int32_t id;
  int32_t timeInterval;
  const char* toolboxBitmap;
};

// A settings record for a view, by name.
struct RecordCase {
  const char* name;
  const char* progId;
  std::vector<uint8_t> record;
};

// A record typed into a face, and what the workers' reader must find in it.
struct TypedCase {
  const char* name;
  const char* progId;
  std::function<void(plugins::IGView*)> type;
  std::function<void(std::span<const uint8_t>)> check;
};

class ViewModuleTest : public ::testing::Test {
 protected:
  explicit ViewModuleTest(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {}

  void SetUp() override {
    const auto registered = setup::RegisterModule(ModulePath(moduleFile_));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  static com::ComPtr<plugins::IGView> Create(const char* progId) {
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

  // Shows the view's face at that size, as a dialog hosting it shows it.
  static QWidget* ShowFace(plugins::IGView* view, QSize size) {
    QWidget* face = views::ViewFace(view);
    face->resize(size);
    face->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(face));
    return face;
  }

  // The class is registered as a control of this module and describes itself; its own default
  // interface reaches the face, as IViewWindow does.
  void ExpectDescribesItself(const ViewFacts& d) {
    SCOPED_TRACE(d.progId);
    com::Guid clsid;
    ASSERT_EQ(com::CLSIDFromProgID(d.progId, &clsid), com::S_OK);
    EXPECT_EQ(clsid, d.clsid);
    registry::Key bitmap;
    std::string text;
    ASSERT_TRUE(registry::Key::Open(registry::HiveId::ClassesRoot, "CLSID\\" + clsid.ToString() + "\\ToolboxBitmap32",
                                    bitmap).ok());
    ASSERT_TRUE(bitmap.GetString("", text).ok());
    EXPECT_TRUE(text.ends_with(moduleFile_ + ", " + d.toolboxBitmap)) << text;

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
    EXPECT_EQ(interval, d.timeInterval);

    com::ComPtr<views::IViewWindow> window;
    ASSERT_EQ(view->QueryInterface(d.defaultIid, window.PutVoid()), com::S_OK);
    QWidget* face = nullptr;
    ASSERT_EQ(window->get_HWND(&face), com::S_OK);
    EXPECT_EQ(face, views::ViewFace(view.Get()));
    ASSERT_EQ(view->GetOrgSize(&width, &height), com::S_OK);
    EXPECT_GE(width, face->minimumSizeHint().width());
    EXPECT_GE(height, face->minimumSizeHint().height());
  }

  // Each record given to a new view comes back byte for byte.
  static void ExpectRecordsComeBack(const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) {
      SCOPED_TRACE(c.name);
      auto view = Create(c.progId);
      ASSERT_TRUE(view);
      Give(view.Get(), c.record);
      EXPECT_EQ(Stored(view.Get()), c.record);
    }
  }

  // Each record typed into a new view's face reads as the case expects.
  static void ExpectTypedRecords(const std::vector<TypedCase>& cases) {
    for (const TypedCase& c : cases) {
      SCOPED_TRACE(c.name);
      auto view = Create(c.progId);
      ASSERT_TRUE(view);
      c.type(view.Get());
      const auto stored = Stored(view.Get());
      ASSERT_TRUE(stored);
      c.check(*stored);
    }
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

  ASSERT_EQ(views::ListedViewProgIds(kind), progIds);
  int32_t expectedId = 1;
  for (const std::string& progId : progIds) {
    auto view = views::CreateView(progId);
    ASSERT_TRUE(view) << progId;
    int32_t id = 0;
    ASSERT_EQ(view->GetID(&id), com::S_OK);
    EXPECT_EQ(id, expectedId++) << progId;
    EXPECT_NE(views::ViewFace(view.Get()), nullptr) << progId;
  }
}

}  // namespace velmora::testing
