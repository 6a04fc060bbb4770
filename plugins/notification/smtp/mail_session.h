#pragma once
// An SMTP client for one send: greeting, EHLO or HELO, AUTH LOGIN, MAIL FROM, RCPT TO, DATA and
// QUIT over a TCP connection. Every reply is awaited for at most the reply time-out (30 s), and
// every send has the same deadline, so a server that stalls cannot hold the calling thread.
// Failures are reported by return codes and the last error text that the hooks set; nothing is
// thrown. The AUTH LOGIN answers never reach the trace: a placeholder stands in their place.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/notification/smtp/mail_message.h"
#include "plugins/notification/smtp/smtp_transport.h"

namespace velmora::smtp {

class MailSession {
 public:
  MailSession();
  virtual ~MailSession();
  MailSession(const MailSession&) = delete;
  MailSession& operator=(const MailSession&) = delete;

  // Connects, reads the greeting (220), greets with EHLO or HELO and, when EHLO was accepted and a
  // user is set, authenticates. On any failure the connection is closed and the result is false.
  bool Connect(const std::string& server);

  // 0 when the server accepted the message; -1 for a message without sender or recipient, for one
  // that cannot be sent as it stands (MailMessage::WhyRefused), or when the connection failed;
  // otherwise the SMTP reply code that refused it.
  int SendMessage(MailMessage& message);

  // QUIT when connected, then closes the connection. The destructor calls it.
  void Close();

  // Sends `command` (a whole line with its CR LF), or nothing, and reads the reply. Gives its
  // 3-digit code, or -1 when no whole reply arrived in time, the connection failed, or the reply
  // does not begin with three digits; a -1 closes the connection.
  int SendCommand(std::optional<std::string_view> command = std::nullopt);

  // AUTH LOGIN with the user and password: 0 on success or when no user is set, else the code of
  // the reply that ended the exchange.
  int AuthLogin();

  void SetUseEhlo(bool useEhlo) { useEhlo_ = useEhlo; }
  void SetReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }
  void SetPort(uint16_t port) { port_ = port; }
  void SetCredentials(std::string user, std::string password) {
    user_ = std::move(user);
    password_ = std::move(password);
  }
  void SetTrace(bool trace) { trace_ = trace; }

  uint16_t port() const { return port_; }
  const std::string& traceLog() const { return traceLog_; }
  const std::string& lastError() const { return lastError_; }
  const std::string& lastReply() const { return lastReply_; }
  bool connected() const { return connected_; }
  bool extended() const { return extended_; }

  // The port of the services entry "smtp"/"tcp", else 25.
  static uint16_t DefaultPort();

  static constexpr std::chrono::milliseconds kDefaultReplyTimeout{30000};
  static constexpr size_t kMaxServerLength = 267;
  static constexpr size_t kMaxHelloNameLength = 63;
  static constexpr int kMaxAuthPrompts = 8;
  static constexpr std::string_view kHiddenLine = "********\r\n";

 protected:
  // A command was refused: last error = "SmtpCommand : " + reply + "\n".
  virtual void OnCommandRefused(int code, const std::string& reply);
  // A step failed: last error = "SmtpError : " + reply + "\n".
  virtual void OnError(int code, const std::string& reply);
  // With trace on: appends the command shown (when one was sent) and the reply to the trace log.
  virtual void OnTrace(std::optional<std::string_view> command, int code, const std::string& reply);
  // Asked after each piece of a command longer than one piece; false stops the send.
  virtual bool OnProgress(std::string_view command, size_t bytesSent, size_t total);

 private:
  // Sends `command` (or nothing) and reads the reply; the trace shows `shown` for the command.
  int Exchange(std::optional<std::string_view> command, std::optional<std::string_view> shown);
  void ReportError(int code);  // clears connected on a transport failure, then the error hook

  bool useEhlo_ = true;
  std::chrono::milliseconds replyTimeout_ = kDefaultReplyTimeout;
  uint16_t port_;
  std::string user_;
  std::string password_;
  bool trace_ = false;
  std::string traceLog_;
  std::string lastError_;
  std::string lastReply_;
  SmtpTransport transport_;
  bool connected_ = false;  // HELO or EHLO accepted: QUIT is owed
  bool extended_ = false;   // EHLO accepted
};

}  // namespace velmora::smtp
