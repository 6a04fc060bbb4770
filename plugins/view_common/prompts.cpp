/*
 * Routes the administrator's file questions either to an installed test answerer or to a modal
 * QFileDialog. g_answerer holds the one installed answerer; ScopedPromptAnswerer saves the
 * previous one and restores it, so nested scopes must end in reverse order.
 */
#include "plugins/view_common/prompts.h"

#include <QFileDialog>

#include "plugins/view_common/message_box.h"

namespace velmora::view_common {

namespace {

PromptAnswerer* g_answerer = nullptr;

QString RunFileDialog(QWidget* parent, const FileChoice& choice, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  // Open mode accepts only an existing file; save mode accepts any name, including a new one.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(choice.nameFilters);
  dialog.setDefaultSuffix(choice.defaultSuffix);
  dialog.selectFile(choice.initialName);
  // Cancel, or an accepted dialog with no selection, gives an empty string, which callers read as
  // cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

ScopedPromptAnswerer::ScopedPromptAnswerer(PromptAnswerer* answerer) : previous_(g_answerer) {
  g_answerer = answerer;
}

ScopedPromptAnswerer::~ScopedPromptAnswerer() { g_answerer = previous_; }

void ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  ShowMessageBox({parent, text, caption, BoxIcon::kNone, BoxButtons::kOk});
}

QString ChooseFileToOpen(QWidget* parent, const FileChoice& choice) {
  // An installed answerer takes the question entirely, and no dialog is shown.
  if (g_answerer) return g_answerer->OpenFile(parent, choice);
  return RunFileDialog(parent, choice, QFileDialog::AcceptOpen);
}

QString ChooseFileToSave(QWidget* parent, const FileChoice& choice) {
  if (g_answerer) return g_answerer->SaveFile(parent, choice);
  return RunFileDialog(parent, choice, QFileDialog::AcceptSave);
}

}  // namespace velmora::view_common
