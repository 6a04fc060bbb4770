#pragma once
// "IP Detection": picks the IP-source view of a detection method, has it configured in the
// hosted view, and sets the check interval. Works on its own copy of the method's record.

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "console/viewhost/method_config_dialog.h"
#include "protocol/records/ip_detection_method_fields.h"

class QLineEdit;

namespace velmora::tessaly {

class ViewPicker;

class IpDetectionDialog : public QDialog {
 public:
  // `listed` (may be empty) tells the source kinds the page lists already, for Add mode;
  // `interfaces` answers the local-interface view's request for the interface list.
  IpDetectionDialog(records::IpDetectionMethodFields record, bool modify,
                    std::function<bool(const QString&)> listed, InterfaceListSource interfaces,
                    QWidget* parent = nullptr);

  const records::IpDetectionMethodFields& Record() const { return record_; }
  ViewPicker& Picker() { return *picker_; }

 private:
  void OnOk();

  records::IpDetectionMethodFields record_;
  ViewPicker* picker_;
  QLineEdit* interval_;
  QLineEdit* minimum_;
};

}  // namespace velmora::tessaly
