/*
 * Drives one SMTP dialogue over SmtpTransport. Every command goes through Exchange, which sends,
 * reads one reply and takes its three-digit code. On any break Exchange closes the transport, so a
 * -1 from any step leaves the session unusable. Connect must succeed before SendMessage: it reads
 * the greeting, greets, sets connected_ so that Close owes QUIT, and logs in after an accepted
 * EHLO. SendMessage then walks MAIL FROM, RCPT TO, DATA and the message text, with failures going
 * through the virtual hooks that set lastError_.
 */
#include "plugins/notification/smtp/mail_session.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <vector>

#include "platform/text/base64_coder.h"
#include "plugins/notification/smtp/text_compare.h"

namespace velmora::smtp {

namespace {

// How the session greets: the computer's name, cut to what the HELO line allows.
std::string HelloName() {
  char name[256] = {};
  // One byte is held back so the name stays zero-terminated even when gethostname truncates it.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return std::string(name).substr(0, MailSession::kMaxHelloNameLength);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a reply: the number its first three characters form; -1 when they are no digits.
int ReplyCode(const std::string& reply) {
  if (reply.size() < 3 || !IsDigit(reply[0]) || !IsDigit(reply[1]) || !IsDigit(reply[2])) return -1;
  // Example: "250-ok" gives 2*100 + 5*10 + 0 = 250; only the first three characters count.
  return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
}

std::string PathCommand(std::string_view verb, const std::string& address) {
  return std::string(verb) + " <" + address + ">\r\n";
}

}  // namespace

uint16_t MailSession::DefaultPort() {
  servent entry{};
  servent* found = nullptr;
  char buffer[1024];
  if (::getservbyname_r("smtp", "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    // s_port is in network byte order, hence ntohs.
    return ntohs(static_cast<uint16_t>(found->s_port));
  }
  return 25;
}

MailSession::MailSession() : port_(DefaultPort()) {}

MailSession::~MailSession() { Close(); }

void MailSession::OnCommandRefused(int, const std::string& reply) {
  lastError_ = "SmtpCommand : " + reply + "\n";
}

void MailSession::OnError(int, const std::string& reply) { lastError_ = "SmtpError : " + reply + "\n"; }

void MailSession::OnTrace(std::optional<std::string_view> command, int, const std::string& reply) {
  if (!trace_) return;
  if (command) {
    traceLog_ += "SmtpCommand : ";
    traceLog_ += *command;
  }
  traceLog_ += "SmtpResponse: " + reply + "\n";
}

bool MailSession::OnProgress(std::string_view, size_t, size_t) { return true; }

void MailSession::ReportError(int code) {
  // A -1 means the transport already failed and was closed, so no QUIT is owed.
  if (code == -1) connected_ = false;
  OnError(code, lastReply_);
}

int MailSession::SendCommand(std::optional<std::string_view> command) { return Exchange(command, command); }

int MailSession::Exchange(std::optional<std::string_view> command, std::optional<std::string_view> shown) {
  const auto fail = [this] {
    // The dialogue is out of step or the connection is gone: nothing more can be said on it.
    transport_.Close();
    connected_ = false;
    return -1;
  };
  lastReply_.clear();
  if (!transport_.IsOpen()) return fail();
  if (command) {
    // Bytes that arrived unasked are discarded first, so the reply read next belongs to this
    // command.
    transport_.DropUnasked();
    const size_t total = command->size();
    const bool sent = transport_.Send(*command, replyTimeout_, [&](size_t bytesSent) {
      // Commands of at most one piece never reach OnProgress; longer ones, such as message text,
      // let it stop the send after each piece.
      return total <= SmtpTransport::kPieceSize || OnProgress(*command, bytesSent, total);
    });
    if (!sent) return fail();
  }
  const auto status = transport_.ReadReply(replyTimeout_, lastReply_);
  const int code = ReplyCode(lastReply_);
  if (status != SmtpTransport::ReplyStatus::Complete || code < 0) return fail();
  // The trace receives `shown`, which for AUTH LOGIN answers is the placeholder instead of the
  // encoded credentials.
  OnTrace(shown, code, lastReply_);
  return code;
}

bool MailSession::Connect(const std::string& server) {
  Close();
  if (server.empty() || server.size() > kMaxServerLength) return false;
  const auto address = ResolveIPv4(server);
  if (!address || !transport_.Connect(*address, port_, replyTimeout_)) {
    Close();
    return false;
  }
  // No command: only the server's greeting is read.
  int code = SendCommand();
  if (code != 220) {
    ReportError(code);
    Close();
    return false;
  }
  const std::string name = HelloName();
  if (useEhlo_) {
    code = SendCommand("EHLO " + name + "\r\n");
    extended_ = code == 250;
  }
  // extended_ is false here unless EHLO got 250, since Close reset it; a refused EHLO thus falls
  // back to HELO on the same connection.
  if (!extended_) code = SendCommand("HELO " + name + "\r\n");
  if (code != 250) {
    ReportError(code);
    Close();
    return false;
  }
  connected_ = true;
  // A refused login is not fatal here: the server may not need one, and MAIL FROM tells.
  if (extended_) AuthLogin();
  return true;
}

int MailSession::AuthLogin() {
  if (user_.empty()) return 0;
  int code = SendCommand("AUTH LOGIN\r\n");
  if (code != 334) {
    OnCommandRefused(code, lastReply_);
    return code;
  }
  // At most kMaxAuthPrompts (8) answers are sent before the loop ends, even if the server keeps
  // replying 334.
  for (int prompts = 0; code == 334 && prompts < kMaxAuthPrompts; ++prompts) {
    // The prompt follows "334 " in base64.
    const auto prompt = text::Base64Coder::Decode(lastReply_.size() > 4 ? std::string_view(lastReply_).substr(4) : "");
    std::string answer;
    if (prompt && EqualsNoCase(*prompt, "Username:")) {
      answer = text::Base64Coder::Encode(user_) + "\r\n";
    } else if (prompt && EqualsNoCase(*prompt, "Password:")) {
      answer = text::Base64Coder::Encode(password_) + "\r\n";
    } else {
      break;
    }
    code = Exchange(answer, kHiddenLine);
    if (code == 535) {
      OnCommandRefused(code, lastReply_);
      return code;
    }
  }
  if (code == 334) {
    // A prompt we do not answer: cancel the exchange, so that the server does not take the next
    // command for an answer.
    code = SendCommand("*\r\n");
  }
  if (code == 235) return 0;
  ReportError(code);
  return code;
}

int MailSession::SendMessage(MailMessage& message) {
  // Checked before any command goes out, so nothing reaches the server for a message lacking a
  // sender or every recipient address.
  if (message.sender.address.empty()) return -1;
  bool anyRecipient = !message.recipient.address.empty();
  for (const auto& a : message.cc) anyRecipient |= !a.address.empty();
  if (!anyRecipient) return -1;
  if (const std::string problem = message.WhyRefused(); !problem.empty()) {
    lastError_ = "SmtpError : " + problem + "\n";
    return -1;
  }

  const std::string mailFrom = PathCommand("MAIL FROM:", message.sender.address);
  int code = SendCommand(mailFrom);
  // On 530 the session logs in and retries once; a second refusal falls to the error below.
  if (code == 530) {
    // Authentication required: log in and try once more.
    AuthLogin();
    code = SendCommand(mailFrom);
  }
  if (code != 250) {
    ReportError(code);
    return code;
  }

  std::vector<const std::string*> recipients;
  if (!message.recipient.address.empty()) recipients.push_back(&message.recipient.address);
  for (const auto& a : message.cc) recipients.push_back(&a.address);
  for (const auto& a : message.bcc) recipients.push_back(&a.address);
  bool anyAccepted = false;
  for (const std::string* address : recipients) {
    // Empty CC or BCC addresses are skipped; each refusal is reported but does not stop the
    // remaining recipients.
    if (address->empty()) continue;
    code = SendCommand(PathCommand("RCPT TO:", *address));
    if (code == 250 || code == 251) {
      anyAccepted = true;
    } else {
      OnCommandRefused(code, lastReply_);
    }
  }
  // code holds the reply to the last RCPT TO tried.
  if (!anyAccepted) {
    ReportError(code);
    return code;
  }

  code = SendCommand("DATA\r\n");
  if (code != 354) {
    ReportError(code);
    return code;
  }
  std::string text;
  // WhyRefused already passed above, and the message is unchanged since, so the build goes ahead.
  message.BuildMimeText(text);
  // The dot line that ends DATA; the body was dot-stuffed, so none of its own lines can end it
  // earlier.
  text += "\r\n.\r\n";
  code = SendCommand(text);
  if (code != 250) {
    ReportError(code);
    return code;
  }
  return 0;
}

void MailSession::Close() {
  // QUIT only after a successful greeting; the socket is closed whether or not QUIT succeeds.
  if (transport_.IsOpen() && connected_) {
    const int code = SendCommand("QUIT\r\n");
    if (code != 221) ReportError(code);
  }
  connected_ = false;
  extended_ = false;
  transport_.Close();
}

}  // namespace velmora::smtp
