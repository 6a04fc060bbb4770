#pragma once
// A machine root with NotificationView.so registered, and the views created by their ProgIDs as
// the console creates them.

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "testsupport/qt/view_module_test.h"

namespace velmora::notification {

using velmora::testing::Click;
using velmora::testing::FaceControl;
using velmora::testing::RecordCase;
using TypedCase = velmora::testing::CheckedTypedCase;
using velmora::testing::TypeInto;

class NotificationViews : public velmora::testing::ViewModuleTest {
 protected:
  NotificationViews() : ViewModuleTest("NotificationView.so") {}
};

// The dialog with that id that the view's face opened, null when none is open.
inline QDialog* OpenDialog(plugins::IGView* view, const char* id) {
  for (QDialog* dialog : view_common::ViewFace(view)->findChildren<QDialog*>(QString::fromLatin1(id))) {
    if (dialog->isVisible()) return dialog;
  }
  return nullptr;
}

inline void ClickDialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which) {
  dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

}  // namespace velmora::notification
