#pragma once
// SMTP: the e-mail notifier (plug-in id 1). Each event becomes one mail, sent through the SMTP
// client before DoEntryPoint returns; the server, the optional AUTH LOGIN credentials, the sender
// and the recipient come from the settings record. ISMTP composes and sends a mail of one's own.

#include <chrono>

#include "plugins/common/plugin_ids.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "plugins/notification/smtp/mail_session.h"
#include "plugins/notification/worker/notifier_worker.h"

namespace velmora::notification {

class SMTP final : public NotifierWorker<plugins::ISMTP, plugins::kNotifierSmtp, ErrorReading::Clears> {
 public:
  // Each reply of the server is awaited for at most `replyTimeout`.
  explicit SMTP(std::chrono::milliseconds replyTimeout = smtp::MailSession::kDefaultReplyTimeout);

  // INotif
  // Forgets the error text, the server and the credentials.
  HRESULT InitData() override;
  // Takes the record's fields that are whole (a shorter record leaves the later ones); a port of
  // 0 or less or above 65535 becomes 25.
  HRESULT SetData(const com::Variant& varValue) override;
  // Mails the event: S_OK when the server accepted the mail, else E_FAIL with the reason in the
  // error text (with the SMTP dialogue when tracing; the AUTH answers never appear in it).
  HRESULT DoEntryPoint(const BSTR& bstrData, const BSTR& bstrHost, int16_t notifEvent) override;

  // ISMTP
  HRESULT SetFromAddress(const BSTR& bstrFName, const BSTR& bstrFAddress) override;
  HRESULT SetToAddress(const BSTR& bstrTName, const BSTR& bstrTAddress) override;
  HRESULT SetSubject(const BSTR& bstrSubject) override;
  HRESULT SetMessage(const BSTR& bstrMessage, const BSTR& bstrFooter) override;
  HRESULT AddBCCAddress(const BSTR& bstrName, const BSTR& bstrAddress) override;
  HRESULT AddCCAddress(const BSTR& bstrName, const BSTR& bstrAddress) override;
  // On the default SMTP port, without trace; *pVal 1 when the mail was accepted, else 0.
  HRESULT SendEmail(const BSTR& bstrUserAuth, const BSTR& bstrPasswordAuth, int16_t* pVal) override;
  HRESULT SetSMTPServer(const BSTR& bstrSMTPServ) override;

 private:
  void ConfigureSession(smtp::MailSession& session, const std::string& user, const std::string& password) const;

  std::chrono::milliseconds replyTimeout_;
  std::string server_;
  std::string user_;
  std::string password_;
  bool trace_ = false;
  bool customPort_ = false;
  int32_t port_ = kSmtpDefaultPort;
  smtp::MailMessage message_;
};

HRESULT CreateSMTP(const com::Guid& iid, void** out);

}  // namespace velmora::notification
