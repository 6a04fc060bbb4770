#pragma once
// Driving the real widgets in tests: finding a page's control by its id, answering the message
// boxes and working the modal dialogs that open while a helper lives.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "console/widgets/message_box.h"
#include "console/widgets/modal_dialog.h"

namespace velmora::tessaly::testing {

template <typename T>
T* Find(QWidget& parent, const char* page, const char* id) {
  QWidget* pageWidget = parent.findChild<QWidget*>(page);
  return pageWidget ? pageWidget->findChild<T*>(id) : nullptr;
}

// Observes and answers every message box while it lives.
class Boxes {
 public:
  explicit Boxes(BoxAnswer answer = BoxAnswer::kOk) {
    SetMessageBoxHandler([this, answer](const BoxRequest& request) {
      seen.push_back(request);
      return answer;
    });
  }
  ~Boxes() { SetMessageBoxHandler({}); }
  std::vector<BoxRequest> seen;
};

// Works the modal dialogs that open while it lives.
class Dialogs {
 public:
  explicit Dialogs(ModalHandler handler) { SetModalHandler(std::move(handler)); }
  ~Dialogs() { SetModalHandler({}); }
};

inline void SetEdit(QDialog& dialog, const char* id, const QString& text) {
  QLineEdit* edit = dialog.findChild<QLineEdit*>(id);
  ASSERT_TRUE(edit) << id;
  edit->setText(text);
}

inline void ClickOk(QDialog& dialog) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text().remove('&') == "OK") {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no OK button";
}

}  // namespace velmora::tessaly::testing
