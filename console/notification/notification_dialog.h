#pragma once
// "Notifications": picks the notifier view of a notification method and has it configured in the
// hosted view. Works on its own copy of the method's record.

#include <QDialog>
#include <vector>

#include "console/viewhost/view_descriptor.h"
#include "protocol/records/notification_method_fields.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace velmora::tessaly {

class NotificationPage;

// The state text as the dialog opens, before a view is chosen.
inline constexpr const char* kNotifierStateAtStart = "[ Method is not configured ]";

class NotificationDialog : public QDialog {
 public:
  // `page` (may be null) tells which notifier kinds are listed already, for Add mode.
  NotificationDialog(records::NotificationMethodFields record, bool modify, const NotificationPage* page,
                     QWidget* parent = nullptr);

  const records::NotificationMethodFields& Record() const { return record_; }

  void Configure();

 private:
  void OnSelectionChanged();
  void OnOk();
  const ViewDescriptor* SelectedView() const;
  bool RecordHasSettings() const { return record_.settings.HasBytes(); }

  records::NotificationMethodFields record_;
  std::vector<ViewDescriptor> views_;  // in combo order, sorted by display name
  QComboBox* combo_;
  QLabel* state_;
  QPushButton* configure_;
};

}  // namespace velmora::tessaly
