#pragma once
// A machine root with SourceView.so registered, and the views created by their ProgIDs as the
// console creates them.

#include "plugins/view_common/view_activation.h"
#include "testsupport/qt/view_module_test.h"

namespace velmora::source {

using velmora::testing::FaceControl;

// A host that answers the interface-list request with a list of its own.
class InterfaceListHost final : public view_common::IViewHost {
 public:
  static constexpr const char* kList =
      "[ETHERNET] eth0\t5254000A0B0C\n[LOOPBACK] lo\t00\n[ETHERNET] Eth1\t0011AABBCCDD";
  void RequestInterfaceList(view_common::IViewWindow* view) override {
    ++requests;
    if (answer) view->PutInterfaceList(kList);
  }
  int requests = 0;
  bool answer = true;
};

class SourceViews : public velmora::testing::ViewModuleTest {
 protected:
  SourceViews() : ViewModuleTest("SourceView.so") {}
};

}  // namespace velmora::source
