#include "console/sheet/change_not_saved_text.h"

#include <QStringList>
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
  switch (request) {
    case MSG_SET_STANDBY: return "the standby settings";
    case MSG_SET_ACTIVE: return "the active settings";
    case MSG_CHANGE_PASSWORD: return "the new password";
    case MSG_SET_LOG_LIMIT: return "the new log size limit";
    case MSG_SET_VERSION_CHECK_DAYS: return "the new version-check interval";
    case MSG_SET_FORCED_UPDATE_DAYS: return "the new forced-update interval";
    case MSG_SET_RETRY_LIMIT: return "the new retry limit";
    case MSG_SET_PROXY: return "the new proxy";
    case MSG_SET_EVENT_MASK: return "the new selection of notification events";
    case MSG_SET_HA_MODE: return "the new computer status";
    default: break;
  }
  for (size_t i = 0; i < kListFamilies.size(); ++i) {
    const ListFamily& family = kListFamilies[i];
    if (request == family.add) return QString("the new %1").arg(kItemNames[i]);
    if (request == family.modify) return QString("the changed %1").arg(kItemNames[i]);
    if (request == family.remove) return QString("the deletion of the %1").arg(kItemNames[i]);
  }
  return "a change";
}

}  // namespace

QString ChangeNotSavedText(const std::vector<uint16_t>& requests, const std::string& reason) {
  // Each change named once, in the order answered: "A", "A and B", "A, B and C".
  QStringList names;
  for (const uint16_t request : requests) {
    const QString name = ChangeName(request);
    if (!names.contains(name)) names.append(name);
  }
  QString changes = names.isEmpty() ? ChangeName(0) : names.takeLast();
  if (!names.isEmpty()) changes = names.join(", ") + " and " + changes;
  const bool several = requests.size() > 1;
  const QString why = reason.empty() ? QString("no reason was given")
                                     : QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
  // The service's reason stands after the first line break, where Qt never takes a text for
  // rich text: it is shown as it came.
  return QString("The service could not save %1, so the %2 not made:\n%3")
      .arg(changes, several ? "changes were" : "change was", why);
}

}  // namespace velmora::tessaly
