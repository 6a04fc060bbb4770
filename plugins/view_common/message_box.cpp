/*
 * Routes every box through one function. An installed handler answers in place of the user;
 * otherwise a question runs a modal exec and an information box opens without waiting. Information
 * boxes that are still open are tracked, so one with the same text is not opened twice.
 */
#include "plugins/view_common/message_box.h"

#include <QMessageBox>
#include <QPointer>
#include <vector>

namespace velmora::view_common {

namespace {

BoxHandler& Handler() {
  // Empty until SetMessageBoxHandler installs one.
  static BoxHandler handler;
  return handler;
}

// The boxes that inform and are still open.
std::vector<QPointer<QMessageBox>>& OpenBoxes() {
  // Boxes delete themselves on close, and QPointer turns null when that happens.
  static std::vector<QPointer<QMessageBox>> boxes;
  return boxes;
}

QMessageBox::Icon IconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kInformation: return QMessageBox::Information;
    case BoxIcon::kExclamation: return QMessageBox::Warning;
    case BoxIcon::kStop: return QMessageBox::Critical;
    case BoxIcon::kNone: break;
  }
  // kNone, and any value outside the enum, gives no icon.
  return QMessageBox::NoIcon;
}

BoxAnswer Ask(const BoxRequest& request) {
  QMessageBox box(IconOf(request.icon), request.caption, request.text, QMessageBox::Yes | QMessageBox::No,
                  request.owner);
  if (request.defaultNo) box.setDefaultButton(QMessageBox::No);
  // Any answer other than Yes, such as closing the box, counts as kNo.
  return box.exec() == QMessageBox::Yes ? BoxAnswer::kYes : BoxAnswer::kNo;
}

void Inform(const BoxRequest& request) {
  auto& open = OpenBoxes();
  // Drops boxes that were deleted or hidden before looking for duplicates.
  std::erase_if(open, [](const QPointer<QMessageBox>& box) { return box.isNull() || !box->isVisible(); });
  for (const QPointer<QMessageBox>& box : open) {
    // Only the text is compared; a different caption still counts as the same box.
    if (box->text() == request.text) return;
  }
  auto* box = new QMessageBox(IconOf(request.icon), request.caption, request.text, QMessageBox::Ok, request.owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  open.emplace_back(box);
}

}  // namespace

BoxAnswer ShowMessageBox(const BoxRequest& request) {
  // An installed handler answers questions and information boxes alike.
  if (Handler()) return Handler()(request);
  if (request.buttons == BoxButtons::kYesNo) return Ask(request);
  Inform(request);
  return BoxAnswer::kOk;
}

// An empty function makes Handler() test false, so the real boxes return.
void SetMessageBoxHandler(BoxHandler handler) { Handler() = std::move(handler); }

}  // namespace velmora::view_common
