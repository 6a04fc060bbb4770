#pragma once
// What tests of plug-in views share: views created by their ProgIDs as the console creates them,
// the controls of a face by their ids, and settings records handed in and taken out as the
// console stores them. Header only: the test links the view library.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"

namespace velmora::testing {

// A control of the view's face by its id.
template <typename T>
T* FaceControl(plugins::IGView* view, const char* id) {
  T* control = views::ViewFace(view)->findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

inline com::ComPtr<plugins::IGView> CreateViewByProgId(const char* progId) {
  auto view = views::CreateView(progId);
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
  com::ComPtr<views::IViewWindow> window;
  ASSERT_EQ(view->QueryInterface(facts.defaultIid, window.PutVoid()), com::S_OK);
  QWidget* face = nullptr;
  ASSERT_EQ(window->get_HWND(&face), com::S_OK);
  EXPECT_EQ(face, views::ViewFace(view.Get()));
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
  const std::vector<std::string> listed = views::ListedViewProgIds(kind);
  for (const std::string& progId : listed) {
    auto view = views::CreateView(progId);
    EXPECT_TRUE(view) << progId;
    if (view) {
      EXPECT_NE(views::ViewFace(view.Get()), nullptr) << progId;
    }
  }
  return listed;
}

}  // namespace velmora::testing
