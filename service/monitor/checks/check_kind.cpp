/*
 * Maps each service-check list to one constant row with its event group, its four result events,
 * its two log prefixes and its console status message, so check code reads every per-kind value
 * through KindOf instead of branching on the list.
 */
#include "service/monitor/checks/check_kind.h"

#include "plugins/common/event_table.h"
#include "protocol/wire/message_codes.h"

namespace velmora::checks {

namespace {

using records::ListType;
using namespace plugins;

// Rows are indexed by a list's offset from ListType::kIcmp, so they must keep the enum's order
// with no gaps: kIcmp gives row 0, and the next list gives row 1.
constexpr CheckKind kKinds[] = {
    {ListType::kIcmp, EVG_ICMP, EVT_ICMP_CHECK_FAILED, EVT_ICMP_CHECK_OK, EVT_ICMP_CHECK_SWITCHED_TO_OK,
     EVT_ICMP_CHECK_SWITCHED_TO_FAILED, "ICMP Ping failed for host: ",
     "ICMP Ping could not run for host: ", wire::MSG_ICMP_STATUS},
    {ListType::kHttp, EVG_HTTP, EVT_HTTP_CHECK_FAILED, EVT_HTTP_CHECK_OK, EVT_HTTP_CHECK_SWITCHED_TO_OK,
     EVT_HTTP_CHECK_SWITCHED_TO_FAILED, "Link check failed for link: ",
     "Link check could not run for link: ", wire::MSG_HTTP_STATUS},
    {ListType::kFtp, EVG_FTP, EVT_FTP_CHECK_FAILED, EVT_FTP_CHECK_OK, EVT_FTP_CHECK_SWITCHED_TO_OK,
     EVT_FTP_CHECK_SWITCHED_TO_FAILED, "FTP check failed for server: ",
     "FTP check could not run for server: ", wire::MSG_FTP_STATUS},
    {ListType::kPop3, EVG_POP3, EVT_POP3_CHECK_FAILED, EVT_POP3_CHECK_OK, EVT_POP3_CHECK_SWITCHED_TO_OK,
     EVT_POP3_CHECK_SWITCHED_TO_FAILED, "POP3 check failed for server: ",
     "POP3 check could not run for server: ", wire::MSG_POP3_STATUS},
    {ListType::kImap, EVG_IMAP, EVT_IMAP_CHECK_FAILED, EVT_IMAP_CHECK_OK, EVT_IMAP_CHECK_SWITCHED_TO_OK,
     EVT_IMAP_CHECK_SWITCHED_TO_FAILED, "IMAP check failed for server: ",
     "IMAP check could not run for server: ", wire::MSG_IMAP_STATUS},
    {ListType::kSmtp, EVG_SMTP, EVT_SMTP_CHECK_FAILED, EVT_SMTP_CHECK_OK, EVT_SMTP_CHECK_SWITCHED_TO_OK,
     EVT_SMTP_CHECK_SWITCHED_TO_FAILED, "SMTP check failed for server: ",
     "SMTP check could not run for server: ", wire::MSG_SMTP_STATUS},
};

}  // namespace

const CheckKind& KindOf(ListType list) {
  // Any list outside the check lists falls back to the ICMP row instead of indexing past the
  // table.
  if (!records::IsCheckList(list)) return kKinds[0];
  return kKinds[static_cast<uint32_t>(list) - static_cast<uint32_t>(ListType::kIcmp)];
}

}  // namespace velmora::checks
