#include "plugins/view_common/face_dialog.h"

#include <QDialog>

namespace velmora::views {

void OpenFaceDialog(QDialog* dialog, std::function<void()> accepted) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::accepted, dialog, std::move(accepted));
  dialog->open();
}

}  // namespace velmora::views
