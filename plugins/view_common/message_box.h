#pragma once
// Every message box of the console and of the views goes through ShowMessageBox, so that tests can
// see which boxes appear and answer them: with a handler installed, no box is shown and the
// handler gives the answer.
//
// A question (Yes and No) waits for its answer. A box that only informs (OK alone) does not: it
// opens over its owner and the program goes on, so that no run of answers can pile boxes up or
// hold the window; while a box of the same text is still open, it is not opened again.

#include <QString>
#include <functional>

class QWidget;

namespace velmora::view_common {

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

// kOk for a box that only informs; kYes or kNo for a question.
BoxAnswer ShowMessageBox(const BoxRequest& request);

using BoxHandler = std::function<BoxAnswer(const BoxRequest&)>;
// Installs (or, with an empty handler, removes) the handler that answers boxes in place of the
// user.
void SetMessageBoxHandler(BoxHandler handler);

}  // namespace velmora::view_common
