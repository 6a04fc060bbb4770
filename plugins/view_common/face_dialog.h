#pragma once
// A dialog that a view opens from its face (the face is its parent): modal to the face's window
// but without a nested event loop, so that the console's dialog and tests drive it like any
// other window. It deletes itself when it closes; `accepted` runs when it closes with OK, while
// the dialog still lives.

#include <functional>

class QDialog;

namespace velmora::view_common {

void OpenFaceDialog(QDialog* dialog, std::function<void()> accepted);

}  // namespace velmora::view_common
