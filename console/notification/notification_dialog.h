#pragma once
// "Notifications": picks the notifier view of a notification method and has it configured in the
// hosted view. Works on its own copy of the method's record.

#include <QDialog>
#include <functional>

#include "protocol/records/notification_method_fields.h"

namespace velmora::tessaly {

class ViewPicker;

// The state text as the dialog opens, before a view is chosen.
inline constexpr const char* kNotifierStateAtStart = "[ Method is not configured ]";

class NotificationDialog : public QDialog {
 public:
  // `listed` (may be empty) tells which notifier kinds are listed already, for Add mode.
  NotificationDialog(records::NotificationMethodFields record, bool modify,
                     std::function<bool(const QString&)> listed, QWidget* parent = nullptr);

  const records::NotificationMethodFields& Record() const { return record_; }
  ViewPicker& Picker() { return *picker_; }

 private:
  void OnOk();

  records::NotificationMethodFields record_;
  ViewPicker* picker_;
};

}  // namespace velmora::tessaly
