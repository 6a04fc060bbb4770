#pragma once
// Every modal dialog of the console runs through RunModal, so that tests can drive the real
// dialog: with a handler installed, the dialog is shown without a nested event loop and the
// handler works its controls; a dialog the handler leaves open counts as cancelled.

#include <QDialog>
#include <functional>

namespace velmora::tessaly {

// QDialog::Accepted or QDialog::Rejected.
int RunModal(QDialog& dialog);

using ModalHandler = std::function<void(QDialog&)>;
void SetModalHandler(ModalHandler handler);

}  // namespace velmora::tessaly
