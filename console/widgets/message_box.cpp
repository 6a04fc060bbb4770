/*
 * Shows message boxes through one process-wide handler when one is set, otherwise through a modal
 * QMessageBox. With a handler installed, boxes are answered without being shown, as the test
 * helpers do.
 */
#include "console/widgets/message_box.h"

#include <QMessageBox>

namespace velmora::tessaly {

namespace {

BoxHandler& Handler() {
  // This function-local static is created on first use and stays empty until SetMessageBoxHandler
  // installs a handler.
  static BoxHandler handler;
  return handler;
}

QMessageBox::Icon IconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kInformation: return QMessageBox::Information;
    case BoxIcon::kExclamation: return QMessageBox::Warning;
    case BoxIcon::kStop: return QMessageBox::Critical;
    case BoxIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

BoxAnswer ShowMessageBox(const BoxRequest& request) {
  if (Handler()) return Handler()(request);
  const bool yesNo = request.buttons == BoxButtons::kYesNo;
  QMessageBox box(IconOf(request.icon), request.caption, request.text,
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, request.owner);
  // The No default applies only to Yes/No boxes; an OK box has just one button.
  if (yesNo && request.defaultNo) box.setDefaultButton(QMessageBox::No);
  const int answer = box.exec();
  // An OK box answers kOk whatever closed it, since its exec result is not read.
  if (!yesNo) return BoxAnswer::kOk;
  return answer == QMessageBox::Yes ? BoxAnswer::kYes : BoxAnswer::kNo;
}

void SetMessageBoxHandler(BoxHandler handler) { Handler() = std::move(handler); }

}  // namespace velmora::tessaly
