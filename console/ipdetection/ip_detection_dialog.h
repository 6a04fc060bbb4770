#pragma once
// "IP Detection": picks the IP-source view of a detection method, has it configured in the
// hosted view, and sets the check interval. Works on its own copy of the method's record.

#include <QDialog>
#include <vector>

#include "console/viewhost/view_descriptor.h"
#include "protocol/records/ip_detection_method_fields.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::tessaly {

class IpDetectionPage;

inline constexpr const char* kMethodConfigured = "[Method is configured]";
inline constexpr const char* kMethodNotConfigured = "[Method is not configured]";

class IpDetectionDialog : public QDialog {
 public:
  // `page` (may be null) filters the views in Add mode and answers the interface-list request.
  IpDetectionDialog(records::IpDetectionMethodFields record, bool modify, IpDetectionPage* page,
                    QWidget* parent = nullptr);

  const records::IpDetectionMethodFields& Record() const { return record_; }
  const std::vector<ViewDescriptor>& Views() const { return views_; }

  void Configure();

 private:
  void LoadViews();
  void OnSelectionChanged();
  void OnOk();
  const ViewDescriptor* SelectedView() const;
  bool RecordHasSettings() const { return record_.settings.HasBytes(); }

  records::IpDetectionMethodFields record_;
  bool modify_;
  IpDetectionPage* page_;
  std::vector<ViewDescriptor> views_;
  QComboBox* combo_;
  QLineEdit* interval_;
  QLineEdit* minimum_;
  QLabel* state_;
  QPushButton* configure_;
};

}  // namespace velmora::tessaly
