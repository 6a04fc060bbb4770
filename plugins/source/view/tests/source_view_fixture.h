#pragma once
// A machine root with SourceView.so registered, and the views created by their ProgIDs as the
// console creates them.

#include <gtest/gtest.h>

#include <QWidget>

#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"
#include "plugins/view_common/view_activation.h"
#include "testsupport/build_paths.h"
#include "testsupport/qt/view_records.h"
#include "testsupport/temp_root.h"
#include "tools/setup/module_registration.h"

namespace velmora::source {

// A control of the view's face by its id.
template <typename T>
T* Control(plugins::IGView* view, const char* id) {
  return velmora::testing::FaceControl<T>(view, id);
}

// A host that answers the interface-list request with a list of its own.
class InterfaceListHost final : public views::IViewHost {
 public:
  static constexpr const char* kList =
      "[ETHERNET] eth0\t5254000A0B0C\n[LOOPBACK] lo\t00\n[ETHERNET] Eth1\t0011AABBCCDD";
  void RequestInterfaceList(views::IViewWindow* view) override {
    ++requests;
    if (answer) view->PutInterfaceList(kList);
  }
  int requests = 0;
  bool answer = true;
};

class SourceViews : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto registered = setup::RegisterModule(velmora::testing::ModulePath("SourceView.so"));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  static com::ComPtr<plugins::IGView> Create(const char* progId) { return velmora::testing::CreateViewByProgId(progId); }
  static std::optional<std::vector<uint8_t>> Stored(plugins::IGView* view) {
    return velmora::testing::StoredRecord(view);
  }
  static void Give(plugins::IGView* view, std::vector<uint8_t> record) {
    velmora::testing::GiveRecord(view, std::move(record));
  }

  velmora::testing::TempMachineRoot root;
};

}  // namespace velmora::source
