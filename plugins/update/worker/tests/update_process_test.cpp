// End to end with the real velmora program under a temporary machine root, the real Source and
// Update modules installed as the installation does it, and the service's proxy setting leading
// every request to a loopback stand-in: the web-page method finds a new address on its page,
// and the DynDns accounts that publish it are updated over https.
#include <gtest/gtest.h>

#include <functional>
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
// the providers' update hosts (plain http at the proxy, https through CONNECT). `provider`
// answers each update with the address that the page shows.
class Internet {
 public:
  using Provider = std::function<ScriptedResponse(const ReceivedRequest& request, const std::string& address)>;

  Internet(const std::vector<std::string>& httpsHosts, Provider provider) : server(httpsHosts) {
    server.SetHandler([this, provider = std::move(provider)](const ReceivedRequest& request) {
      std::string address;
      {
        std::lock_guard lock(mutex_);
        address = address_;
      }
      if (request.target == kPage) {
        return ScriptedResponse::WithLength(200, "<html><body>Current IP Address: " + address + "</body></html>\r\n");
      }
      return provider(request, address);
    });
  }
  void SetAddress(const std::string& address) {
    std::lock_guard lock(mutex_);
    address_ = address;
  }
  // The update requests, in the order they arrived.
  std::vector<testing::ProviderRequest> Updates() const {
    std::vector<testing::ProviderRequest> updates;
    for (auto& request : server.Requests()) {
      if (request.url != kPage) updates.push_back(request);
    }
    return updates;
  }
  // The same in the order of their URLs, for updates made by concurrent threads.
  std::vector<testing::ProviderRequest> UpdatesByUrl() const {
    std::vector<testing::ProviderRequest> updates = Updates();
    std::sort(updates.begin(), updates.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
    return updates;
  }

  testing::ProviderServer server;

 private:
  static constexpr char kPage[] = "http://checkip.dyndns.org/";
  std::mutex mutex_;
  std::string address_;
};

// The DynDns update host, which knows one user.
ScriptedResponse DynDnsProvider(const ReceivedRequest& request, const std::string& address) {
  if (request.tls && request.Header("Authorization") == "Basic " + provider::BasicCredentials("home", "right")) {
    return ScriptedResponse::WithLength(200, "good " + address + "\r\n");
  }
  return ScriptedResponse::WithLength(200, "badauth\r\n");
}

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

// A velmora process under a machine root of its own, with the two modules installed, the
// web-page method, the test's accounts and its proxy leading to the loopback Internet; a console
// logged in to it.
class UpdateProcess : public ::testing::Test {
 protected:
  void Start(const Internet& internet, const std::vector<records::DdnsAccountFields>& accounts) {
    InstallModules();
    engine::ServiceSettings folders;  // makes the data folders
    data_ = folders.GetDataFolder();
    records::IpDetectionMethodFields method;
    method.pluginId = kWebPageMethod;
    method.interval = 86400;
    method.settings = records::ByteString::FromBytes(std::vector<uint8_t>{0, 0});  // row 0
    method.name = records::ByteString::FromText(kMethodName);
    WriteList<records::IpDetectionMethod>(data_ + "ipdet.dat", std::vector{method});
    WriteList<records::DdnsAccount>(data_ + "ddns.dat", accounts);
    engine::ConfData conf;
    conf.proxy = internet.server.ProxySetting();
    ASSERT_TRUE(persist::WriteFileAtomic(data_ + "Conf.dat", engine::EncodeConf(conf)));

    ASSERT_TRUE(velmora_.Start(kPassword, {}, internet.server.TrustEnvironment())) << velmora_.Log();
    ASSERT_TRUE(console_.Connect(velmora_.Port()));
    ASSERT_TRUE(console_.Login(kPassword));
  }

  // The console asks for a detection of the web-page method.
  void RunDetection() { ASSERT_TRUE(console_.Send(link::MSG_IPDET_RUN, U32Data(kWebPageMethod))); }

  // Stops the process; the statuses it wrote back to the account list, in list order.
  std::vector<uint32_t> StopAndReadStatuses() {
    EXPECT_EQ(velmora_.Stop(), 0);
    const auto accounts = records::DecodeList<records::DdnsAccount>(
        persist::ReadFile(data_ + "ddns.dat").value_or(std::vector<uint8_t>{}), records::ListType::kDdns);
    std::vector<uint32_t> statuses;
    for (const auto& account : accounts) statuses.push_back(account->GetStatus());
    return statuses;
  }

  testing::TempMachineRoot root_;
  testing::VelmoraUnderTest velmora_{root_};
  testing::ConsoleClient console_;
  std::string data_;
};

TEST_F(UpdateProcess, AWebPageAddressIsPublishedOverHttpsAndARefusedAccountIsLeftAlone) {
  Internet internet({std::string(kDynDnsUpdateHost)}, DynDnsProvider);
  internet.SetAddress("203.0.113.7");
  ASSERT_NO_FATAL_FAILURE(Start(internet, {CustomAccount("home", "home.example.org", "home", "right"),
                                           CustomAccount("refused", "other.example.org", "home", "wrong")}));

  // The console asks for a detection: the page shows a new address, and both accounts of the
  // method are updated with it.
  ASSERT_NO_FATAL_FAILURE(RunDetection());
  EXPECT_EQ(ReceiveStatuses(console_, 2),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, plugins::kStatusOk}, {2, plugins::kStatusCritical}}));
  auto updates = internet.UpdatesByUrl();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0].url,
            "https://members.dyndns.org/nic/update?system=custom&hostname=home.example.org&myip=203.0.113.7"
            "&offline=NO");
  EXPECT_EQ(updates[0].Header("Authorization"), "Basic aG9tZTpyaWdodA==");  // home:right
  EXPECT_EQ(updates[1].url,
            "https://members.dyndns.org/nic/update?system=custom&hostname=other.example.org&myip=203.0.113.7"
            "&offline=NO");
  EXPECT_EQ(updates[1].Header("Authorization"), "Basic aG9tZTp3cm9uZw==");  // home:wrong

  std::string log = velmora_.Log();
  EXPECT_NE(log.find(std::string("\t") + kMethodName + "\tIP: 203.0.113.7\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: home\tUpdate status: OK!\tMessage: good 203.0.113.7\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\tAccount name: refused\tUpdate status: Critical!\tMessage: badauth\r\n"), std::string::npos)
      << log;

  // The next new address reaches the good account only: the refused one stays Critical and is
  // not updated again automatically.
  internet.SetAddress("203.0.113.8");
  ASSERT_NO_FATAL_FAILURE(RunDetection());
  EXPECT_EQ(ReceiveStatuses(console_, 1), (std::vector<std::pair<uint32_t, uint32_t>>{{1, plugins::kStatusOk}}));
  EXPECT_TRUE(console_.ReceivesNothing(500ms));
  updates = internet.Updates();
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_NE(updates[2].url.find("hostname=home.example.org&myip=203.0.113.8&"), std::string::npos) << updates[2].url;
  log = velmora_.Log();
  EXPECT_NE(log.find(std::string("\t") + kMethodName + "\tIP: 203.0.113.8\r\n"), std::string::npos) << log;

  // The statuses are written back at the stop.
  EXPECT_EQ(StopAndReadStatuses(), (std::vector<uint32_t>{plugins::kStatusOk, plugins::kStatusCritical}));
}

records::DdnsAccountFields GenericAccount(const std::string& name, const std::vector<std::string>& hosts,
                                          const std::string& url, bool basic) {
  plugins::SettingsWriter record;
  record.List(hosts, TextForm::WithZero);
  record.Text("home", TextForm::WithZero);
  record.Text("r&ght", TextForm::WithZero);
  record.Text(url, TextForm::WithZero);
  record.U32(basic ? 1 : 0);
  record.Text("<br>", TextForm::WithoutZero);
  record.List({"!yours=CRITICAL", "badauth=CRITICAL", "nochg=OK", "good=OK"}, TextForm::WithoutZero);
  records::DdnsAccountFields account;
  account.pluginId = plugins::kGeneric;
  account.methodId = kWebPageMethod;
  account.settings = records::ByteString::FromBytes(record.Take());
  account.name = records::ByteString::FromText(name);
  account.accountType = records::ByteString::FromText("Generic component");
  return account;
}

// An administrator's own provider, reached with the Generic worker: one host answers for the
// first account's two names; the second account's host refuses one of its two names.
ScriptedResponse GenericProviders(const ReceivedRequest& request, const std::string& address) {
  const bool basic = request.Header("Authorization") == "Basic " + provider::BasicCredentials("home", "r&ght");
  if (!request.tls && request.target.find("&user=home&pass=r%26ght") != std::string::npos) {
    return ScriptedResponse::WithLength(200, "good " + address + "<br>nochg " + address + "\r\n");
  }
  if (request.tls && basic) return ScriptedResponse::WithLength(200, "good " + address + "<br>!yours\r\n");
  return ScriptedResponse::WithLength(200, "badauth<br>badauth\r\n");
}

TEST_F(UpdateProcess, AGenericAccountStoresTheStatusItsRulesGive) {
  Internet internet({"secure.example.net"}, GenericProviders);
  internet.SetAddress("203.0.113.9");
  ASSERT_NO_FATAL_FAILURE(
      Start(internet, {GenericAccount("own", {"a.example.org", "b.example.org"},
                                      "http://update.example.net/dyn?hosts=###HOST###&ip=###IP###&user=###USERNAME###"
                                      "&pass=###PASSWORD###",
                                      false),
                       GenericAccount("secure", {"c.example.org", "d.example.org"},
                                      "https://secure.example.net/dyn?hosts=###HOST###&ip=###IP###", true)}));

  ASSERT_NO_FATAL_FAILURE(RunDetection());
  // The second account's hosts are good and refused: the account is as bad as its worst host.
  EXPECT_EQ(ReceiveStatuses(console_, 2),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, plugins::kStatusOk}, {2, plugins::kStatusCritical}}));
  auto updates = internet.UpdatesByUrl();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0].url,
            "http://update.example.net/dyn?hosts=a.example.org,b.example.org&ip=203.0.113.9&user=home&pass=r%26ght");
  EXPECT_FALSE(updates[0].HasHeader("Authorization"));
  EXPECT_EQ(updates[1].url, "https://secure.example.net/dyn?hosts=c.example.org,d.example.org&ip=203.0.113.9");
  EXPECT_TRUE(updates[1].tls);
  EXPECT_EQ(updates[1].Header("Authorization"), "Basic aG9tZTpyJmdodA==");  // home:r&ght

  const std::string log = velmora_.Log();
  EXPECT_NE(log.find("\tAccount name: own\tUpdate status: OK!\tMessage: a.example.org ::"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: secure\tUpdate status: Critical!\tMessage: c.example.org ::"), std::string::npos)
      << log;

  EXPECT_EQ(StopAndReadStatuses(), (std::vector<uint32_t>{plugins::kStatusOk, plugins::kStatusCritical}));
}

}  // namespace
}  // namespace velmora::update
