/*
 * Implements the e-mail notifier. SetData fills in the server, credentials, sender, recipient,
 * trace and port from a settings record. DoEntryPoint composes the event's mail into the shared
 * message_ and sends it through a fresh MailSession. The ISMTP setters edit that same message_ for
 * SendEmail. Both sending paths set up their session through ConfigureSession, so each uses the
 * reply timeout given at construction. Only DoEntryPoint writes a reason into error_.
 */
#include "plugins/notification/worker/smtp_obj.h"

#include "plugins/common/value_ranges.h"
#include "plugins/notification/worker/event_mail.h"

namespace velmora::notification {

namespace {

smtp::MailBodyPart TextBody(std::string text) {
  smtp::MailBodyPart body;  // text/plain, iso-8859-1, encoding chosen from the text
  body.text = std::move(text);
  return body;
}

}  // namespace

SMTP::SMTP(std::chrono::milliseconds replyTimeout) : replyTimeout_(replyTimeout) {}

// The message, the trace flag and the port settings are left as they were; only the server and
// credentials are cleared.
HRESULT SMTP::InitData() {
  error_.clear();
  server_.clear();
  user_.clear();
  password_.clear();
  return com::S_OK;
}

HRESULT SMTP::SetData(const com::Variant& varValue) {
  return com::ComTry([&] {
    WithSettingsRecord(varValue, [&](std::span<const uint8_t> record) {
      // Starting from the current values means that a field the record does not reach keeps its
      // value.
      SmtpSettings s{server_, user_,  password_, message_.sender.address, message_.recipient.address,
                     trace_,  port_,  customPort_};
      const size_t fields = ReadSmtpSettings(record, s);
      server_ = s.server;
      user_ = s.user;
      password_ = s.password;
      // Only a record that reaches the fourth field replaces the sender, and the fifth the
      // recipient; in both cases any display name set earlier is dropped.
      if (fields > 3) message_.sender = {"", s.sender};
      if (fields > 4) message_.recipient = {"", s.recipient};
      trace_ = s.trace;
      port_ = s.port;
      customPort_ = s.customPort;
    });
    return com::S_OK;
  });
}

void SMTP::ConfigureSession(smtp::MailSession& session, const std::string& user, const std::string& password) const {
  session.SetReplyTimeout(replyTimeout_);
  session.SetCredentials(user, password);  // no user: no AUTH LOGIN
}

HRESULT SMTP::DoEntryPoint(const BSTR& bstrData, const BSTR& bstrHost, int16_t notifEvent) {
  // Stays E_FAIL unless the server accepts the mail; ComTry's own result is discarded, so a throw
  // inside the lambda also ends in E_FAIL.
  HRESULT result = com::E_FAIL;
  com::ComTry([&] {
    smtp::MailSession session;
    // A custom port is used as stored or not at all: never cut to 16 bits, never another.
    const int32_t port = customPort_ ? port_ : kSmtpDefaultPort;
    const std::string where = server_ + " port " + std::to_string(port);
    // Checked before anything is composed: a stored custom port of 70000 with server srv yields
    // "... srv port 70000 is not a port from 1 to 65535" and no mail.
    if (!plugins::kPortRange.Holds(port)) {
      error_ = "Velmora can not connect to the server: " + where + " is not a port from 1 to 65535";
      return result;
    }
    session.SetPort(static_cast<uint16_t>(port));
    session.SetTrace(trace_);
    ConfigureSession(session, user_, password_);

    EventMail mail = ComposeEventMail(notifEvent, bstrHost, bstrData);
    message_.subject = std::move(mail.subject);
    // The event replaces the subject and every body, so bodies added by SetMessage do not survive;
    // the sender, recipient, CC and BCC stay.
    message_.bodies = {TextBody(std::move(mail.body))};
    // With an empty server the call returns E_FAIL here and leaves the error text as it was.
    if (server_.empty()) return result;

    // The session's trace log is appended only when tracing is on.
    const auto withTrace = [&](std::string text) {
      if (trace_) text += " Trace: " + session.traceLog();
      return text;
    };
    if (!session.Connect(server_)) {
      error_ = withTrace("Velmora can not connect to the server: " + where);
      return result;
    }
    if (session.SendMessage(message_) == 0) {
      result = com::S_OK;
    } else {
      error_ = withTrace(session.lastError());
    }
    session.Close();
    return result;
  });
  return result;
}

HRESULT SMTP::SetFromAddress(const BSTR& bstrFName, const BSTR& bstrFAddress) {
  return com::ComTry([&] {
    message_.sender = {bstrFName, bstrFAddress};
    return com::S_OK;
  });
}

HRESULT SMTP::SetToAddress(const BSTR& bstrTName, const BSTR& bstrTAddress) {
  return com::ComTry([&] {
    message_.recipient = {bstrTName, bstrTAddress};
    return com::S_OK;
  });
}

HRESULT SMTP::SetSubject(const BSTR& bstrSubject) {
  return com::ComTry([&] {
    message_.subject = bstrSubject;
    return com::S_OK;
  });
}

HRESULT SMTP::SetMessage(const BSTR& bstrMessage, const BSTR& bstrFooter) {
  return com::ComTry([&] {
    // Each call appends another body part: the message, a blank line, then the footer.
    message_.bodies.push_back(TextBody(bstrMessage + "\r\n\r\n" + bstrFooter));
    return com::S_OK;
  });
}

HRESULT SMTP::AddBCCAddress(const BSTR& bstrName, const BSTR& bstrAddress) {
  return com::ComTry([&] {
    message_.bcc.push_back({bstrName, bstrAddress});
    return com::S_OK;
  });
}

HRESULT SMTP::AddCCAddress(const BSTR& bstrName, const BSTR& bstrAddress) {
  return com::ComTry([&] {
    message_.cc.push_back({bstrName, bstrAddress});
    return com::S_OK;
  });
}

HRESULT SMTP::SetSMTPServer(const BSTR& bstrSMTPServ) {
  return com::ComTry([&] {
    server_ = bstrSMTPServ;
    return com::S_OK;
  });
}

// Always returns S_OK once pVal is valid; the outcome is reported only in *pVal, which stays 0
// unless SendMessage returns 0. error_ is never written.
HRESULT SMTP::SendEmail(const BSTR& bstrUserAuth, const BSTR& bstrPasswordAuth, int16_t* pVal) {
  if (pVal == nullptr) return com::E_POINTER;
  *pVal = 0;
  com::ComTry([&] {
    smtp::MailSession session;
    ConfigureSession(session, bstrUserAuth, bstrPasswordAuth);
    if (!server_.empty() && session.Connect(server_)) {
      if (session.SendMessage(message_) == 0) *pVal = 1;
      session.Close();
    }
    return com::S_OK;
  });
  return com::S_OK;
}

HRESULT CreateSMTP(const com::Guid& iid, void** out) { return com::CreateComObject<SMTP>(iid, out); }

}  // namespace velmora::notification
