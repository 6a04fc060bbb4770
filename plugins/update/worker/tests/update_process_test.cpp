// End to end with the real velmora program under a temporary machine root, the real Source and
// Update modules installed as the installation does it, and the service's proxy setting leading
// every request to a loopback stand-in: the web-page method finds a new address on its page,
// and the DynDns accounts that publish it are updated over https.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/common/settings_record.h"
#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/worker/dyndns_obj.h"
#include "service/engine/records/ddns_account.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/service_settings.h"
#include "service/link/wire/message_codes.h"
#include "testsupport/build_paths.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/temp_root.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"

namespace velmora::update {
namespace {

using namespace std::chrono_literals;
using plugins::TextForm;
using testing::ReceivedRequest;
using testing::ScriptedResponse;

constexpr char kPassword[] = "console secret";
constexpr char kMethodName[] = "Web page";
constexpr uint32_t kWebPageMethod = plugins::kSourceRemote;

// Registers the two modules and writes the plug-in lists from their list files.
void InstallModules() {
  std::vector<setup::ComponentEntry> entries;
  const std::pair<const char*, const char*> modules[] = {{"Source.so", SOURCE_COMPONENT_LIST},
                                                          {"Update.so", UPDATE_COMPONENT_LIST}};
  for (const auto& [module, list] : modules) {
    const auto registered = setup::RegisterModule(testing::ModulePath(module));
    ASSERT_TRUE(registered.ok) << registered.message;
    std::string error;
    ASSERT_TRUE(setup::ParseComponentList(persist::ReadTextFile(list).value_or(""), entries, error)) << error;
  }
  std::vector<std::string> skipped;
  std::string error;
  ASSERT_TRUE(setup::WriteComponentLists(entries, skipped, error)) << error;
}

template <typename Record, typename Fields>
void WriteList(const std::string& path, const std::vector<Fields>& items) {
  records::ListEncoder file;
  for (const Fields& fields : items) file.Append(Record(fields));
  ASSERT_TRUE(persist::WriteFileAtomic(path, std::move(file).Finish()));
}

records::DdnsAccountFields CustomAccount(const std::string& name, const std::string& host, const std::string& user,
                                         const std::string& password) {
  plugins::SettingsWriter record;
  record.U32(1);  // https
  record.List({host}, TextForm::WithoutZero);
  record.U32(0);  // not offline
  record.Text(user, TextForm::WithoutZero);
  record.Text(password, TextForm::WithoutZero);
  records::DdnsAccountFields account;
  account.pluginId = plugins::kDynDnsCustom;
  account.methodId = kWebPageMethod;
  account.settings = records::ByteString::FromBytes(record.Take());
  account.name = records::ByteString::FromText(name);
  account.accountType = records::ByteString::FromText("DynDns (Custom)");
  return account;
}

// The loopback stand-in for the what-is-my-IP page (plain http, answered at the proxy) and for
// the DynDns update host (https through CONNECT). The provider knows one user.
class Internet {
 public:
  Internet() {
    server.SetHandler([this](const ReceivedRequest& request) {
      std::lock_guard lock(mutex_);
      if (request.target == "http://checkip.dyndns.org/") {
        return ScriptedResponse::WithLength(
            200, "<html><body>Current IP Address: " + address_ + "</body></html>\r\n");
      }
      if (request.tls && request.Header("Authorization") == "Basic " + provider::BasicCredentials("home", "right")) {
        return ScriptedResponse::WithLength(200, "good " + address_ + "\r\n");
      }
      return ScriptedResponse::WithLength(200, "badauth\r\n");
    });
  }
  void SetAddress(const std::string& address) {
    std::lock_guard lock(mutex_);
    address_ = address;
  }
  std::vector<testing::ProviderRequest> Updates() const {
    std::vector<testing::ProviderRequest> updates;
    for (auto& request : server.Requests()) {
      if (request.tls) updates.push_back(request);
    }
    return updates;
  }

  testing::ProviderServer server{{std::string(kDynDnsUpdateHost)}};

 private:
  std::mutex mutex_;
  std::string address_;
};

// Account id (1 upwards, in list order) and status of each MSG_DDNS_STATUS until `count`
// arrived, sorted by id.
std::vector<std::pair<uint32_t, uint32_t>> ReceiveStatuses(testing::ConsoleClient& console, size_t count) {
  std::vector<std::pair<uint32_t, uint32_t>> statuses;
  while (statuses.size() < count) {
    const auto message = console.Expect(link::MSG_KIND_DATA, link::MSG_DDNS_STATUS, 15s);
    if (!message) break;
    persist::LeReader data(message->Data());
    uint32_t id = 0;
    uint32_t status = 0;
    if (!data.ReadU32(id) || !data.ReadU32(status) || !data.AtEnd()) break;
    statuses.emplace_back(id, status);
  }
  std::sort(statuses.begin(), statuses.end());
  return statuses;
}

std::vector<uint8_t> U32Data(uint32_t v) {
  persist::LeWriter data;
  data.WriteU32(v);
  return data.Take();
}

TEST(UpdateProcess, AWebPageAddressIsPublishedOverHttpsAndARefusedAccountIsLeftAlone) {
  testing::TempMachineRoot root;
  InstallModules();
  Internet internet;
  internet.SetAddress("203.0.113.7");

  engine::ServiceSettings folders;  // makes the data folders
  const std::string data = folders.GetDataFolder();
  records::IpDetectionMethodFields method;
  method.pluginId = kWebPageMethod;
  method.interval = 86400;
  method.settings = records::ByteString::FromBytes(std::vector<uint8_t>{0, 0});  // row 0
  method.name = records::ByteString::FromText(kMethodName);
  WriteList<records::IpDetectionMethod>(data + "ipdet.dat", std::vector{method});
  WriteList<records::DdnsAccount>(data + "ddns.dat",
                                  std::vector{CustomAccount("home", "home.example.org", "home", "right"),
                                              CustomAccount("refused", "other.example.org", "home", "wrong")});
  engine::ConfData conf;
  conf.proxy = internet.server.ProxySetting();
  ASSERT_TRUE(persist::WriteFileAtomic(data + "Conf.dat", engine::EncodeConf(conf)));

  testing::VelmoraUnderTest velmora(root);
  ASSERT_TRUE(velmora.Start(kPassword, {}, internet.server.TrustEnvironment())) << velmora.Log();
  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login(kPassword));

  // The console asks for a detection: the page shows a new address, and both accounts of the
  // method are updated with it.
  ASSERT_TRUE(console.Send(link::MSG_IPDET_RUN, U32Data(kWebPageMethod)));
  EXPECT_EQ(ReceiveStatuses(console, 2),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, plugins::kStatusOk}, {2, plugins::kStatusCritical}}));
  auto updates = internet.Updates();
  ASSERT_EQ(updates.size(), 2u);
  std::sort(updates.begin(), updates.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
  EXPECT_EQ(updates[0].url,
            "https://members.dyndns.org/nic/update?system=custom&hostname=home.example.org&myip=203.0.113.7"
            "&offline=NO");
  EXPECT_EQ(updates[0].Header("Authorization"), "Basic aG9tZTpyaWdodA==");  // home:right
  EXPECT_EQ(updates[1].url,
            "https://members.dyndns.org/nic/update?system=custom&hostname=other.example.org&myip=203.0.113.7"
            "&offline=NO");
  EXPECT_EQ(updates[1].Header("Authorization"), "Basic aG9tZTp3cm9uZw==");  // home:wrong

  std::string log = velmora.Log();
  EXPECT_NE(log.find(std::string("\t") + kMethodName + "\tIP: 203.0.113.7\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: home\tUpdate status: OK!\tMessage: good 203.0.113.7\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\tAccount name: refused\tUpdate status: Critical!\tMessage: badauth\r\n"), std::string::npos)
      << log;

  // The next new address reaches the good account only: the refused one stays Critical and is
  // not updated again automatically.
  internet.SetAddress("203.0.113.8");
  ASSERT_TRUE(console.Send(link::MSG_IPDET_RUN, U32Data(kWebPageMethod)));
  EXPECT_EQ(ReceiveStatuses(console, 1), (std::vector<std::pair<uint32_t, uint32_t>>{{1, plugins::kStatusOk}}));
  EXPECT_TRUE(console.ReceivesNothing(500ms));
  updates = internet.Updates();
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_NE(updates[2].url.find("hostname=home.example.org&myip=203.0.113.8&"), std::string::npos) << updates[2].url;
  log = velmora.Log();
  EXPECT_NE(log.find(std::string("\t") + kMethodName + "\tIP: 203.0.113.8\r\n"), std::string::npos) << log;

  // The statuses are written back at the stop.
  ASSERT_EQ(velmora.Stop(), 0);
  const auto accounts =
      records::DecodeList<records::DdnsAccount>(persist::ReadFile(data + "ddns.dat").value_or(std::vector<uint8_t>{}),
                                                records::ListType::kDdns);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0]->GetStatus(), uint32_t(plugins::kStatusOk));
  EXPECT_EQ(accounts[1]->GetStatus(), uint32_t(plugins::kStatusCritical));
}

}  // namespace
}  // namespace velmora::update
