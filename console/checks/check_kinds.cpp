#include "console/checks/check_kinds.h"

#include "console/sheet/page_messages.h"
#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace wire;
using records::ListType;

constexpr std::array<CheckKind, 6> kKinds = {{
    {kIcmpPingPage, "IcmpPingPage", "ICMP Ping", "Ping now!", ListType::kIcmp, CheckForm::kIcmp, "IcmpPingDialog",
     "ICMP Ping", "", MSG_ICMP_ADD, MSG_ICMP_MODIFY, MSG_ICMP_DELETE, MSG_ICMP_RUN},
    {kCheckLinkPage, "CheckLinkPage", "Check Link", "Check URL!", ListType::kHttp, CheckForm::kUrl, "UrlCheckDialog",
     "URL Check", "", MSG_HTTP_ADD, MSG_HTTP_MODIFY, MSG_HTTP_DELETE, MSG_HTTP_RUN},
    {kCheckFtpPage, "CheckFtpPage", "Check FTP", "Check FTP!", ListType::kFtp, CheckForm::kGreeting, "FtpCheckDialog",
     "FTP Property", "FTP", MSG_FTP_ADD, MSG_FTP_MODIFY, MSG_FTP_DELETE, MSG_FTP_RUN},
    {kCheckPop3Page, "CheckPop3Page", "Check POP3", "Check POP3!", ListType::kPop3, CheckForm::kGreeting,
     "Pop3CheckDialog", "POP3 Property", "POP3", MSG_POP3_ADD, MSG_POP3_MODIFY, MSG_POP3_DELETE, MSG_POP3_RUN},
    {kCheckImapPage, "CheckImapPage", "Check IMAP", "Check IMAP!", ListType::kImap, CheckForm::kGreeting,
     "ImapCheckDialog", "IMAP Property", "IMAP", MSG_IMAP_ADD, MSG_IMAP_MODIFY, MSG_IMAP_DELETE, MSG_IMAP_RUN},
    {kCheckSmtpPage, "CheckSmtpPage", "Check SMTP", "Check SMTP!", ListType::kSmtp, CheckForm::kGreeting,
     "SmtpCheckDialog", "SMTP Property", "SMTP", MSG_SMTP_ADD, MSG_SMTP_MODIFY, MSG_SMTP_DELETE, MSG_SMTP_RUN},
}};

}  // namespace

std::span<const CheckKind> CheckKinds() { return kKinds; }

CheckFields NewCheck(const CheckKind& kind) {
  switch (kind.form) {
    case CheckForm::kIcmp: return records::IcmpCheckFields{};
    case CheckForm::kUrl: return records::HttpCheckFields{};
    case CheckForm::kGreeting: return records::NewGreetingCheckFields(kind.list);
  }
  return records::IcmpCheckFields{};
}

void ReadCheck(persist::LeReader& reader, CheckFields& fields) {
  std::visit([&](auto& record) { records::ReadFields(reader, record); }, fields);
}

std::vector<uint8_t> WriteCheck(const CheckFields& fields) {
  persist::LeWriter writer;
  std::visit([&](const auto& record) { records::WriteFields(writer, record); }, fields);
  return writer.Take();
}

records::CheckHeader& HeaderOf(CheckFields& fields) {
  return std::visit([](auto& record) -> records::CheckHeader& { return record.check; }, fields);
}

const records::CheckHeader& HeaderOf(const CheckFields& fields) {
  return std::visit([](const auto& record) -> const records::CheckHeader& { return record.check; }, fields);
}

const records::ByteString& TargetOf(const CheckFields& fields) {
  return std::visit([](const auto& record) -> const records::ByteString& { return record.Target(); }, fields);
}

}  // namespace velmora::tessaly
