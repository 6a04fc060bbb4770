#pragma once
// The property dialog of a check page: "ICMP Ping", "URL Check" or one of the four greeting
// dialogs ("FTP Property" ...), by the page's kind. Works on its own copy of the check's record;
// OK stores every field as typed, without range checks.

#include <QDialog>

#include "console/checks/check_kinds.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QFormLayout;

namespace velmora::tessaly {

// Characters kept of a host text and of a URL, user name or password.
inline constexpr int kMaxHostText = 99;
inline constexpr int kMaxUrlText = 255;

class CheckDialog : public QDialog {
 public:
  CheckDialog(const CheckKind& kind, CheckFields record, bool modify, QWidget* parent = nullptr);

  const CheckFields& Record() const { return record_; }

 private:
  QLineEdit* AddEdit(QFormLayout& form, const QString& label, const char* id, bool digits);
  void Fill(bool modify);
  void OnOk();

  CheckFields record_;
  QLineEdit* target_ = nullptr;    // 1002
  QLineEdit* interval_ = nullptr;  // 1011, or 1010 in the URL dialog
  QLineEdit* number1_ = nullptr;   // TTL or port (1010)
  QLineEdit* number2_ = nullptr;   // time-out (1016)
  QLineEdit* user_ = nullptr;      // URL dialog: 1011
  QLineEdit* password_ = nullptr;  // URL dialog: 1016
  QComboBox* authorization_ = nullptr;
  QCheckBox* trigger_;
  QCheckBox* paused_;
};

}  // namespace velmora::tessaly
