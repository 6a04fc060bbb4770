/*
 * Builds an event's notification mail from the event table's shown row for the code, with the item
 * and the datum as bracketed parameters and a fixed signature and web address at the end.
 */
#include "plugins/notification/worker/event_mail.h"

#include <algorithm>

#include "platform/product/product_info.h"
#include "plugins/common/event_table.h"

namespace velmora::notification {

namespace {

constexpr std::string_view kSignature = ".\r\n\r\n*******\r\n Velmora from ";

std::string AsData(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

std::string Angled(const std::string& text) { return "<" + text + ">"; }

}  // namespace

EventMail ComposeEventMail(int16_t code, const std::string& host, const std::string& data) {
  EventMail mail;
  // The code is looked up as unsigned, so -2 finds no row, while the unknown-event text below
  // prints it signed, as -2.
  const plugins::EventTableRow* row = plugins::ShownEventRow(static_cast<uint16_t>(code));
  if (!row) {
    mail.subject = "Unknown event *** Velmora event generated";
    mail.body = "An unknown event [Event=" + std::to_string(code) + "] has arrived" + std::string(kSignature);
  } else {
    const std::string name(row->name);
    mail.subject = name + " *** Velmora event generated";
    // The texts are made safe here only for the known-row branch, because the unknown-event body
    // never includes them.
    const std::string h = AsData(host), d = AsData(data);
    mail.body = Angled(name) + " event occurred";
    if (!h.empty() && !d.empty()) {
      mail.body += " with following parameters: " + Angled(h) + ", " + Angled(d);
    } else if (!h.empty() || !d.empty()) {
      mail.body += " with following parameter: " + Angled(h.empty() ? d : h);
    }
    mail.body += kSignature;
  }
  mail.body += product::kWebAddress;
  // The cut comes after the signature and web address are appended, so a long host or datum can
  // cut them off.
  if (mail.body.size() > kMaxEventMailBody) mail.body.resize(kMaxEventMailBody);
  return mail;
}

}  // namespace velmora::notification
