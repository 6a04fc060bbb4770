#pragma once
// Tests of a view module (SourceView.so ...): a machine root with the module registered, views
// created by their ProgIDs as the console creates them, their controls found by id, and the
// records going in and out as the console hands them over and stores them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"
#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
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

  TempMachineRoot root;

 private:
  std::string moduleFile_;
};

}  // namespace velmora::testing
