#pragma once
// A machine root with UpdateView.so registered, and what the Update views' tests do to a face.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "testsupport/build_paths.h"
#include "testsupport/qt/view_module_test.h"
#include "testsupport/temp_root.h"
#include "tools/setup/module_registration.h"

namespace velmora::update {

using velmora::testing::FaceControl;
using velmora::testing::GiveRecord;
using velmora::testing::StoredRecord;

class UpdateViews : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto registered = setup::RegisterModule(velmora::testing::ModulePath("UpdateView.so"));
    ASSERT_TRUE(registered.ok) << registered.message;
  }
  velmora::testing::TempMachineRoot root;
};

inline void TypeInto(plugins::IGView* view, const char* id, const QString& text) {
  auto* edit = FaceControl<QLineEdit>(view, id);
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClicks(edit, text);
}

inline void Click(plugins::IGView* view, const char* id) {
  auto* button = FaceControl<QAbstractButton>(view, id);
  ASSERT_NE(button, nullptr);
  button->click();
}

// Types a host (or record id) into the list group's edit and clicks "Add".
inline void AddHost(plugins::IGView* view, const char* host) {
  TypeInto(view, "201", QString::fromLatin1(host));
  Click(view, "205");
}

}  // namespace velmora::update
