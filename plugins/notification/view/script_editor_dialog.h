#pragma once
// "VBScript editor": the script notifier's script in one multi-line edit (201). OK takes the
// edit's whole text; Cancel changes nothing. Lines typed here end with LF; a script that is not
// edited keeps its own line ends.

#include <string>

#include <QDialog>

class QPlainTextEdit;

namespace velmora::notification {

class ScriptEditorDialog final : public QDialog {
 public:
  ScriptEditorDialog(const std::string& script, QWidget* parent);

  // The edit's whole text.
  std::string Script() const;

 private:
  std::string original_;
  QPlainTextEdit* edit_;
};

}  // namespace velmora::notification
