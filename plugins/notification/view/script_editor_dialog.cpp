/*
 * Shows a script in a fixed-font edit and gives it back afterwards. When the administrator did not
 * edit it, the script comes back as its original bytes; otherwise it comes back as the edit's
 * text.
 */
#include "plugins/notification/view/script_editor_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "plugins/view_common/control_id.h"
#include "plugins/view_common/face_text.h"

namespace velmora::notification {

ScriptEditorDialog::ScriptEditorDialog(const std::string& script, QWidget* parent)
    : QDialog(parent), original_(script), edit_(view_common::WithId(new QPlainTextEdit(this), "201")) {
  view_common::WithId(this, "115");
  setWindowTitle(QStringLiteral("VBScript editor"));
  edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab goes into the script instead of moving the focus.
  edit_->setTabChangesFocus(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_, 1);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (!script.empty()) edit_->setPlainText(view_common::FaceText(script));
  // Cleared after loading, so only the administrator's typing marks the text modified.
  edit_->document()->setModified(false);
  // Sized for about 80 characters by 25 lines in the edit's font.
  resize(edit_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 80, edit_->fontMetrics().lineSpacing() * 25);
}

std::string ScriptEditorDialog::Script() const {
  // The edit ends its lines with LF only: a script left as it was keeps its own bytes.
  if (!edit_->document()->isModified()) return original_;
  // Edited text comes back as UTF-8 from the QString.
  return edit_->toPlainText().toStdString();
}

}  // namespace velmora::notification
