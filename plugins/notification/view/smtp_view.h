#pragma once
// The view of the e-mail notifier: the SMTP server, the AUTH LOGIN credentials (the password
// never shown), the sender and recipient addresses, the trace switch and the server port.

#include "platform/com/guid.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "plugins/view_common/plugin_view.h"

class QCheckBox;
class QLineEdit;

namespace velmora::notification {

class SmtpView final : public view_common::PluginView {
 public:
  SmtpView();

 protected:
  QWidget* CreateFace() override;
  bool DataFromFace(plugins::Variant& out) override;
  void DataToFace(std::span<const uint8_t> record) override;
  // The port as typed, from 1 to 65535, or the box that says it is not.
  bool FaceComplete() override;

 private:
  // The face's settings with the port it holds when that is a port (else the record's default).
  SmtpSettings FaceSettings() const;

  QLineEdit* server_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* sender_ = nullptr;
  QLineEdit* recipient_ = nullptr;
  QCheckBox* trace_ = nullptr;
  QLineEdit* port_ = nullptr;
  QCheckBox* customPort_ = nullptr;
};

com::HRESULT CreateSmtpView(const com::Guid& iid, void** out);

}  // namespace velmora::notification
