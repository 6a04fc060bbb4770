#pragma once
// What a view or its dialogs ask of the administrator through the standard file dialogs. Every
// such question goes through here, so that a test can answer it in place of a hand
// (ScopedPromptAnswerer) and see what was asked. Message boxes go through message_box.h.

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::view_common {

// An open or save file dialog: its name filters ("Text (*.txt)"), the extension added to a name
// typed without one, and the name it offers first.
struct FileChoice {
  QStringList nameFilters;
  QString defaultSuffix;
  QString initialName;
};

// Answers the questions in place of the real dialogs while it is installed.
class PromptAnswerer {
 public:
  // The chosen file's path; empty for a cancelled dialog.
  virtual QString OpenFile(QWidget* parent, const FileChoice& choice) = 0;
  virtual QString SaveFile(QWidget* parent, const FileChoice& choice) = 0;

 protected:
  ~PromptAnswerer() = default;
};

// Installs an answerer for its lifetime (the one installed before comes back after it).
class ScopedPromptAnswerer {
 public:
  explicit ScopedPromptAnswerer(PromptAnswerer* answerer);
  ~ScopedPromptAnswerer();
  ScopedPromptAnswerer(const ScopedPromptAnswerer&) = delete;
  ScopedPromptAnswerer& operator=(const ScopedPromptAnswerer&) = delete;

 private:
  PromptAnswerer* previous_;
};

// A message box with an OK button (through ShowMessageBox).
void ShowMessage(QWidget* parent, const QString& text, const QString& caption = QString());

// A modal open dialog for an existing file; a modal save dialog that asks before it overwrites
// a file. Each returns the chosen path, empty when cancelled.
QString ChooseFileToOpen(QWidget* parent, const FileChoice& choice);
QString ChooseFileToSave(QWidget* parent, const FileChoice& choice);

}  // namespace velmora::view_common
