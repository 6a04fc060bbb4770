#pragma once
// Driving the console's real widgets from a test: finding a page's control by its id, observing
// and answering message boxes, working modal dialogs, typing into edits and pressing OK.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "console/widgets/modal_dialog.h"
#include "plugins/view_common/message_box.h"

namespace velmora::tessaly::testing {

template <typename T>
T* Find(QWidget& parent, const char* page, const char* id) {
  QWidget* pageWidget = parent.findChild<QWidget*>(page);
  return pageWidget ? pageWidget->findChild<T*>(id) : nullptr;
}

// Observes and answers every message box while it lives.
class Boxes {
 public:
  explicit Boxes(view_common::BoxAnswer initial = view_common::BoxAnswer::kOk) : answer(initial) {
    view_common::SetMessageBoxHandler([this](const view_common::BoxRequest& request) {
      seen.push_back(request);
      return this->answer;
    });
  }
  ~Boxes() { view_common::SetMessageBoxHandler({}); }
  view_common::BoxAnswer answer;  // what every box answers
  std::vector<view_common::BoxRequest> seen;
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
