#include "console/widgets/modal_dialog.h"

namespace velmora::tessaly {

namespace {

ModalHandler& Handler() {
  static ModalHandler handler;
  return handler;
}

}  // namespace

int RunModal(QDialog& dialog) {
  if (!Handler()) return dialog.exec();
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  // A copy: the handler may run nested dialogs, which call it again.
  ModalHandler handler = Handler();
  handler(dialog);
  if (dialog.isVisible()) dialog.reject();
  return dialog.result();
}

void SetModalHandler(ModalHandler handler) { Handler() = std::move(handler); }

}  // namespace velmora::tessaly
