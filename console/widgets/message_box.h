#pragma once
// Every message box of the console goes through ShowMessageBox, so that tests can see which
// boxes appear and answer them: with a handler installed, the box is not shown and the handler
// gives the answer.

#include <QString>
#include <functional>

class QWidget;

namespace velmora::tessaly {

enum class BoxIcon { kNone, kInformation, kExclamation, kStop };
enum class BoxButtons { kOk, kYesNo };
enum class BoxAnswer { kOk, kYes, kNo };

struct BoxRequest {
  QWidget* owner = nullptr;
  QString text;
  QString caption;
  BoxIcon icon = BoxIcon::kNone;
  BoxButtons buttons = BoxButtons::kOk;
  bool defaultNo = false;  // Yes/No boxes: No is the default button
};

BoxAnswer ShowMessageBox(const BoxRequest& request);

using BoxHandler = std::function<BoxAnswer(const BoxRequest&)>;
// Installs (or, with an empty handler, removes) the handler that answers boxes in place of the
// user.
void SetMessageBoxHandler(BoxHandler handler);

}  // namespace velmora::tessaly
