/*
 * Checks a mail and renders it as the MIME text sent after DATA. WhyRefused screens addresses,
 * names, subject and body types for CR or LF before BuildMimeText builds anything. BuildMimeText
 * then sets Content-Type and MIME-Version, lets BuildStandardHeaders refresh the fixed and
 * per-send headers, and writes the header list from its newest entry back to its oldest. It
 * appends each body through EncodeBodyText. The header list persists between builds, so headers a
 * caller sets survive, while those set here are replaced each time.
 */
#include "plugins/notification/smtp/mail_message.h"

#include "platform/product/product_info.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "plugins/notification/smtp/text_compare.h"

namespace velmora::smtp {

namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A value that changes from message to message, for the multipart boundary.
uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string MakeBoundary() {
  char boundary[64];
  // %8.8X gives exactly eight uppercase hex digits, e.g. a tick of 0x1A2B prints as 00001A2B.
  std::snprintf(boundary, sizeof boundary, "CSmtpMsgPart123X456_000_%8.8X", TickCount());
  return boundary;
}

// The From and To form of one address: the name in double quotes and a blank when there is a
// name, then the address in angle brackets (when it is empty, only if `addressAlways`).
std::string FormatAddress(const MailAddress& address, bool addressAlways) {
  std::string text;
  if (!address.name.empty()) text += "\"" + address.name + "\" ";
  // Example: name "Ann" with an empty address gives "\"Ann\" " in To, but "\"Ann\" <>" in From,
  // which passes addressAlways.
  if (addressAlways || !address.address.empty()) text += "<" + address.address + ">";
  return text;
}

}  // namespace

void MailMessage::SetHeader(std::string name, std::string value) {
  // Removing first moves the header to the end of the list, so it becomes the first line written,
  // since the block is emitted in reverse.
  RemoveHeader(name);
  headers_.emplace_back(std::move(name), std::move(value));
}

void MailMessage::AddHeaderWhenAbsent(std::string name, std::string value) {
  for (const auto& header : headers_) {
    if (EqualsNoCase(header.first, name)) return;
  }
  headers_.emplace_back(std::move(name), std::move(value));
}

void MailMessage::RemoveHeader(std::string_view name) {
  std::erase_if(headers_, [&](const Header& header) { return EqualsNoCase(header.first, name); });
}

std::string MailMessage::WhyRefused() const {
  std::vector<std::pair<const MailAddress*, std::string_view>> addresses = {{&sender, "sender"},
                                                                            {&recipient, "recipient"}};
  for (const auto& a : cc) addresses.emplace_back(&a, "CC");
  for (const auto& a : bcc) addresses.emplace_back(&a, "BCC");
  for (const auto& [a, role] : addresses) {
    if (HasLineBreak(a->name)) return "the " + std::string(role) + " name holds a line break";
    if (HasLineBreak(a->address)) return "the " + std::string(role) + " address holds a line break";
    if (a->address.size() > kMaxAddressLength) return "the " + std::string(role) + " address is too long";
  }
  if (HasLineBreak(subject)) return "the subject holds a line break";
  for (const auto& body : bodies) {
    if (HasLineBreak(body.contentType) || HasLineBreak(body.charset)) return "a body type holds a line break";
  }
  return {};
}

std::string MailMessage::AddressList() const {
  std::string list = FormatAddress(recipient, false);
  for (const auto& a : cc) {
    // Each further address goes on a folded continuation line; an empty recipient without a name
    // yields no text, so the first CC then starts the list with no separator.
    if (!list.empty()) list += ",\r\n\t";
    list += FormatAddress(a, false);
  }
  return list;
}

void MailMessage::BuildStandardHeaders() {
  AddHeaderWhenAbsent("X-Priority", "3 (Normal)");
  AddHeaderWhenAbsent("X-MSMail-Priority", "Normal");
  AddHeaderWhenAbsent("X-Mailer", "SMTP Mailer by Orrwick Software Ltd (" + std::string(product::kSupportAddress) + ")");
  AddHeaderWhenAbsent("Importance", "Normal");
  SetHeader("Date", FormatMailDate(clock_()));
  SetHeader("Subject", subject);
  SetHeader("To", AddressList());
  SetHeader("From", FormatAddress(sender, true));
}

bool MailMessage::BuildMimeText(std::string& out) {
  out.clear();
  if (!WhyRefused().empty()) return false;
  // Removed on every build, so a multipart Content-Type left by an earlier build with several
  // bodies does not stay once one body remains; a single body writes its own Content-Type line
  // below.
  RemoveHeader("Content-Type");
  std::string boundary;
  if (bodies.size() >= 2) {
    boundary = MakeBoundary();
    SetHeader("Content-Type", "multipart/alternative;\r\n\tboundary=\"" + boundary + "\"");
  }
  SetHeader("MIME-Version", "1.0");
  BuildStandardHeaders();
  // From, To, Subject and Date, set last, lead the block, and headers a caller set before the
  // first build come last.
  for (auto header = headers_.rbegin(); header != headers_.rend(); ++header) {
    out += header->first + ": " + header->second + "\r\n";
  }
  if (!boundary.empty()) out += "\r\nThis is a multipart message in MIME format\r\n";
  for (const auto& body : bodies) {
    // With a single body, its part headers continue the header block.
    if (!boundary.empty()) out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: " + body.contentType;
    // Only text types get a charset parameter; e.g. "text/html" with "utf-8" adds a folded line
    // ending in charset="utf-8".
    if (StartsWithNoCase(body.contentType, "text/")) out += ";\r\n\tcharset=\"" + body.charset + "\"";
    out += "\r\n";
    const EncodedBody encoded = EncodeBodyText(body.encoding, body.text);
    out += "Content-Transfer-Encoding: ";
    out += encoded.name;
    out += "\r\n\r\n";
    out += encoded.text;
  }
  // The closing delimiter carries two trailing dashes; SendMessage adds the final dot line.
  if (!boundary.empty()) out += "\r\n--" + boundary + "--\r\n";
  return true;
}

}  // namespace velmora::smtp
