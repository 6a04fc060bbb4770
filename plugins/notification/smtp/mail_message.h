#pragma once
// A mail: addresses, subject and text bodies, and the header list from which the header block is
// written. BuildMimeText turns it into the text sent after DATA (without the final dot line),
// choosing a transfer encoding for each body. A message can be built and sent repeatedly: the
// header list keeps the entries of earlier builds, and the standard headers are set anew.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/notification/smtp/mail_date.h"

namespace velmora::smtp {

struct MailAddress {
  std::string name;     // display name, may be empty
  std::string address;  // may be empty only for the recipient when CC addresses exist
};

enum class TransferEncoding : int {
  Guess = 0,  // chosen from the text by MailMessage::GuessTransferEncoding
  SevenBit = 1,
  EightBit = 2,
  QuotedPrintable = 3,
  Base64 = 4,
};

struct MailBodyPart {
  std::string contentType = "text/plain";
  std::string charset = "iso-8859-1";
  TransferEncoding encoding = TransferEncoding::Guess;
  std::string text;
};

struct EncodedBody {
  std::string text;       // encoded, lines ended by CR LF, dot-stuffed
  std::string_view name;  // the Content-Transfer-Encoding value
};

class MailMessage {
 public:
  using Header = std::pair<std::string, std::string>;

  MailAddress sender;             // From
  MailAddress recipient;          // To
  std::string subject;
  std::vector<MailBodyPart> bodies;
  std::vector<MailAddress> cc;    // listed in the To header, sent RCPT TO
  std::vector<MailAddress> bcc;   // only sent RCPT TO

  // The clock that dates the message; the local time by default.
  void SetClock(MailClock clock) { clock_ = std::move(clock); }

  // The header list, in the order the entries were made; the block is written from the last
  // entry to the first. Names compare without regard to case.
  const std::vector<Header>& headers() const { return headers_; }
  void SetHeader(std::string name, std::string value);           // replaces, moving it to the end
  void AddHeaderWhenAbsent(std::string name, std::string value);  // appends only when absent
  void RemoveHeader(std::string_view name);

  // The header block and MIME body. False (and nothing built) when an address, a display name or
  // the subject holds a line break, which would let it add header lines of its own.
  bool BuildMimeText(std::string& out);

  // Adds the fixed headers when absent and sets Date, Subject, To and From.
  void BuildStandardHeaders();

  // Why the message cannot be sent as it stands, or an empty text when it can: addresses, display
  // names, the subject and the body types must hold no CR or LF, and an address holds at most
  // kMaxAddressLength characters.
  std::string WhyRefused() const;

  // Applies a transfer encoding (Guess decides from the text), then doubles a leading "." on
  // every line so that no line of the body can end the DATA phase.
  static EncodedBody EncodeBodyText(TransferEncoding encoding, std::string_view text);

  // 4 (base64) when fewer than 90 % of the bytes are printable, else 3 (quoted-printable) when a
  // CR ends a line of more than 77 characters, else 2 (8bit) when a byte is not printable, else 1.
  static TransferEncoding GuessTransferEncoding(std::string_view bytes);

  static constexpr size_t kMaxAddressLength = 250;

 private:
  std::string AddressList() const;  // the To header value

  std::vector<Header> headers_;
  MailClock clock_ = LocalTimeNow;
};

}  // namespace velmora::smtp
