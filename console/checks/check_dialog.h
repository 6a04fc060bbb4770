#pragma once
// The property dialog of a check page: "ICMP Ping", "URL Check" or one of the four greeting
// dialogs ("FTP Property" ...), by the page's kind. Works on its own copy of the check's record;
// OK stores every field as typed. A number its field cannot hold as typed (a blank one, a TTL
// outside its label's 1 to 255, a port above 65535) is named in a box and the dialog stays open:
// a value is never changed on its way to the record.

#include <QDialog>
#include <QHash>
#include <QString>
#include <climits>
#include <cstdint>
#include <optional>

#include "console/checks/check_kinds.h"
#include "plugins/view_common/typed_value.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QFormLayout;

namespace velmora::tessaly {

// What the numbers may be: what their fields hold and their labels allow. An interval (minutes)
// or time-out (seconds) of 0 would never wait; a port of 0 is no port.
inline constexpr view_common::NumberRange kTtlRange{1, 255};
inline constexpr view_common::NumberRange kIcmpTimeoutRange{1, 255};
inline constexpr view_common::NumberRange kTimeoutRange{1, INT32_MAX};
inline constexpr view_common::NumberRange kPortRange = plugins::kPortRange;
inline constexpr view_common::NumberRange kIntervalRange{1, INT32_MAX};

class CheckDialog : public QDialog {
 public:
  CheckDialog(const CheckKind& kind, CheckFields record, bool modify, QWidget* parent = nullptr);

  const CheckFields& Record() const { return record_; }

 private:
  QLineEdit* AddEdit(QFormLayout& form, const QString& label, const char* id, bool digits);
  void Fill(bool modify);
  void OnOk();
  // The number typed into `edit`, or nothing after a box that names the field by its label.
  std::optional<int64_t> Number(QLineEdit* edit, view_common::NumberRange range);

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
  QHash<const QLineEdit*, QString> labels_;
};

}  // namespace velmora::tessaly
