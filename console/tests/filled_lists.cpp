#include "console/tests/filled_lists.h"

#include "console/checks/check_kinds.h"
#include "console/sheet/console_sheet.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "protocol/ha/ha_records.h"
#include "protocol/records/ddns_account_fields.h"
#include "protocol/records/ip_detection_method_fields.h"
#include "protocol/records/notification_method_fields.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/provider_server/provider_server.h"

namespace velmora::tessaly::testing {

namespace {

void Send(ConsoleSheet& sheet, uint16_t code, std::vector<uint8_t> data) {
  sheet.SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data)));
}

}  // namespace

void FillLists(ConsoleSheet& sheet, velmora::testing::ProviderServer& provider) {
  Send(sheet, wire::MSG_SET_PROXY, wire::TextData(provider.ProxySetting()));

  records::IpDetectionMethodFields method;
  method.pluginId = plugins::kSourceRemote;
  method.interval = 600;
  method.settings = records::ByteString::FromBytes(std::vector<uint8_t>{0, 0});
  method.name = records::ByteString::FromText("Remote IP Detection");
  Send(sheet, wire::MSG_IPDET_ADD, RecordBytes(method));

  records::DdnsAccountFields account;
  account.pluginId = plugins::kDynDnsDynamic;
  account.methodId = plugins::kSourceRemote;
  account.updateEnabled = 0;  // shown, never sent anywhere
  account.name = records::ByteString::FromText("office.example.invalid");
  account.accountType = records::ByteString::FromText("DynDns Dynamic");
  Send(sheet, wire::MSG_DDNS_ADD, RecordBytes(account));

  const std::string url = "http://" + provider.ProxySetting() + "/status.html";
  for (const CheckKind& kind : CheckKinds()) {
    CheckFields check = NewCheck(kind);
    HeaderOf(check).interval = 5;
    HeaderOf(check).paused = kind.form == CheckForm::kGreeting && kind.pageId != kCheckFtpPage ? 1 : 0;
    const auto target = records::ByteString::FromText(kind.form == CheckForm::kUrl ? url : "127.0.0.1");
    if (auto* icmp = std::get_if<records::IcmpCheckFields>(&check)) icmp->target = target;
    if (auto* http = std::get_if<records::HttpCheckFields>(&check)) http->url = target;
    if (auto* greeting = std::get_if<records::GreetingCheckFields>(&check)) greeting->host = target;
    Send(sheet, kind.add, WriteCheck(check));
  }

  notification::SmtpSettings mail;
  mail.server = "127.0.0.1";
  mail.sender = "velmora@example.invalid";
  mail.recipient = "admin@example.invalid";
  records::NotificationMethodFields notifier;
  notifier.pluginId = plugins::kNotifierSmtp;
  notifier.settings = records::ByteString::FromBytes(notification::WriteSmtpSettings(mail));
  notifier.name = records::ByteString::FromText("E-mail notification (SMTP)");
  Send(sheet, wire::MSG_NOTIF_ADD, RecordBytes(notifier));
  plugins::EventMaskBytes mask{};
  plugins::EnableEvent(mask, plugins::EVT_NEW_IP_DETECTED, true);
  plugins::EnableEvent(mask, plugins::EVT_DDNS_UPDATE_FAILED, true);
  Send(sheet, wire::MSG_SET_EVENT_MASK, std::vector<uint8_t>(mask.begin(), mask.end()));
  Send(sheet, wire::MSG_EVENT_MASK, {});

  ha::StandbyFields standby;
  ha::MonitoredServer target;
  target.name = ha::MakeField<128>("office-gateway");
  target.dnsAccount = ha::MakeField<128>("office.example.invalid");
  standby.servers.push_back(target);
  persist::LeWriter writer;
  ha::WriteStandby(writer, standby);
  Send(sheet, wire::MSG_SET_STANDBY, writer.Take());
}

}  // namespace velmora::tessaly::testing
