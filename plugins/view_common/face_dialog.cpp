/*
 * Marks the dialog to delete itself when closed and binds `accepted` to its accepted signal, with
 * the dialog as the connection's context. It then opens it window-modal, and the call returns at
 * once.
 */
#include "plugins/view_common/face_dialog.h"

#include <QDialog>

namespace velmora::view_common {

void OpenFaceDialog(QDialog* dialog, std::function<void()> accepted) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::accepted, dialog, std::move(accepted));
  dialog->open();
}

}  // namespace velmora::view_common
