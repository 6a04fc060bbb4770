#include "console/sheet/change_not_saved_text.h"

#include <array>

#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

// The item each list holds, in family order (kListFamilies).
constexpr std::array<const char*, kListFamilies.size()> kItemNames = {
    "DDNS account", "IP detection method", "notification method", "ICMP ping check", "URL check",
    "FTP check",    "POP3 check",          "IMAP check",          "SMTP check"};

// The change the request made, as a sentence's object: "the new DDNS account".
QString ChangeName(uint16_t request) {
  if (request == MSG_SET_STANDBY) return "the standby settings";
  if (request == MSG_SET_ACTIVE) return "the active settings";
  if (request == MSG_CHANGE_PASSWORD) return "the new password";
  for (size_t i = 0; i < kListFamilies.size(); ++i) {
    const ListFamily& family = kListFamilies[i];
    if (request == family.add) return QString("the new %1").arg(kItemNames[i]);
    if (request == family.modify) return QString("the changed %1").arg(kItemNames[i]);
    if (request == family.remove) return QString("the deletion of the %1").arg(kItemNames[i]);
  }
  return "a change";
}

}  // namespace

QString ChangeNotSavedText(const ChangeNotSaved& failure) {
  const QString reason = failure.reason.empty() ? QString("no reason was given")
                                                : QString::fromUtf8(failure.reason.data(),
                                                                    static_cast<qsizetype>(failure.reason.size()));
  // The service's reason stands after the first line break, where Qt never takes a text for
  // rich text: it is shown as it came.
  return QString("The service could not save %1, so the change was not made:\n%2").arg(ChangeName(failure.request), reason);
}

}  // namespace velmora::tessaly
