/*
 * Runs dynamic-DNS updates end to end. LoopbackInternet serves the IP page with the address last
 * set and passes every other request to the test's provider. UpdateProcessTest installs modules,
 * then writes the method list, the account list and the proxy configuration into the data folder.
 * It starts velmora behind the loopback proxy, logs a console in and asks for a detection. It then
 * reads status messages from the console and, after the program stops, the statuses saved in the
 * account list. The calls go in the order Install, Start, RunDetection, then ReceiveStatuses and
 * StopAndReadStatuses.
 */
#include "testsupport/console/update_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "plugins/common/plugin_ids.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/service_settings.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/console/installed_modules.h"

namespace velmora::testing {

namespace {

using namespace std::chrono_literals;

// One id serves as the method's plug-in, each account's methodId and the argument of the detection
// request.
constexpr uint32_t kWebPageMethod = plugins::kSourceRemote;
constexpr char kPage[] = "http://checkip.dyndns.org/";

// Builds a Record from each Fields entry; ASSERT_TRUE in a void function only returns from it, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
template <typename Record, typename Fields>
void WriteList(const std::string& path, const std::vector<Fields>& items) {
  engine::ListEncoder file;
  for (const Fields& fields : items) file.Append(Record(fields));
  ASSERT_TRUE(persist::WriteFileAtomic(path, std::move(file).Finish()));
}

// A single 32-bit value in little-endian order: 4 bytes.
std::vector<uint8_t> U32Data(uint32_t v) {
  persist::LeWriter data;
  data.WriteU32(v);
  return data.Take();
}

}  // namespace

LoopbackInternet::LoopbackInternet(const std::vector<std::string>& httpsHosts, Provider provider)
    : server(httpsHosts) {
  // The provider is moved into the handler; the address is copied under the lock because
  // SetAddress may change it while the server answers.
  server.SetHandler([this, provider = std::move(provider)](const ReceivedRequest& request) {
    std::string address;
    {
      std::lock_guard lock(mutex_);
      address = address_;
    }
    // The target is compared whole with kPage; every other request goes to the provider.
    if (request.target == kPage) {
      return ScriptedResponse::WithLength(200, "<html><body>Current IP Address: " + address + "</body></html>\r\n");
    }
    return provider(request, address);
  });
}

void LoopbackInternet::SetAddress(const std::string& address) {
  std::lock_guard lock(mutex_);
  address_ = address;
}

std::vector<ProviderRequest> LoopbackInternet::Updates() const {
  std::vector<ProviderRequest> updates;
  for (auto& request : server.Requests()) {
    // Fetches of the IP page are left out, leaving only the update requests.
    if (request.url != kPage) updates.push_back(request);
  }
  return updates;
}

std::vector<ProviderRequest> LoopbackInternet::UpdatesByUrl() const {
  std::vector<ProviderRequest> updates = Updates();
  // std::sort is not stable, so requests with the same URL may end up in any order.
  std::sort(updates.begin(), updates.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
  return updates;
}

records::DdnsAccountFields WebPageAccount(uint32_t pluginId, const std::string& name, const std::string& accountType,
                                          std::vector<uint8_t> settings) {
  records::DdnsAccountFields account;
  account.pluginId = pluginId;
  // Ties the account to the web-page detection method that Start writes.
  account.methodId = kWebPageMethod;
  account.settings = records::ByteString::FromBytes(std::move(settings));
  account.name = records::ByteString::FromText(name);
  account.accountType = records::ByteString::FromText(accountType);
  return account;
}

void UpdateProcessTest::Install(const std::vector<std::string>& modules, const std::vector<std::string>& lists) {
  ASSERT_EQ(InstallModules(root_.path(), modules, lists), "");
}

void UpdateProcessTest::Start(const LoopbackInternet& internet, const std::vector<records::DdnsAccountFields>& accounts) {
  engine::ServiceSettings folders;  // makes the data folders
  // data_ is joined directly with file names, so the folder path must end with a separator.
  data_ = folders.GetDataFolder();
  records::IpDetectionMethodFields method;
  method.pluginId = kWebPageMethod;
  method.interval = 86400;
  method.settings = records::ByteString::FromBytes(std::vector<uint8_t>{0, 0});  // row 0
  method.name = records::ByteString::FromText(kMethodName);
  ASSERT_NO_FATAL_FAILURE(WriteList<engine::IpDetectionMethod>(data_ + "ipdet.dat", std::vector{method}));
  ASSERT_NO_FATAL_FAILURE(WriteList<engine::DdnsAccount>(data_ + "ddns.dat", accounts));
  engine::ConfData conf;
  // The proxy setting leads the service's HTTP requests to the loopback server.
  conf.proxy = internet.server.ProxySetting();
  ASSERT_TRUE(persist::WriteFileAtomic(data_ + "Conf.dat", engine::EncodeConf(conf)));

  // On failure the program's log is printed with the assertion.
  ASSERT_TRUE(velmora_.Start({}, internet.server.TrustEnvironment())) << velmora_.Log();
  ASSERT_TRUE(console_.Connect(velmora_.Port()));
  // Login reads the first message that arrives, so it must come before any other request.
  ASSERT_TRUE(console_.Login(velmora_.Password()));
}

// The request carries the method id as 4 little-endian bytes.
void UpdateProcessTest::RunDetection() { ASSERT_TRUE(console_.Send(wire::MSG_IPDET_RUN, U32Data(kWebPageMethod))); }

std::vector<std::pair<uint32_t, uint32_t>> UpdateProcessTest::ReceiveStatuses(size_t count) {
  std::vector<std::pair<uint32_t, uint32_t>> statuses;
  while (statuses.size() < count) {
    // Each wait lasts up to 15 s, and messages with other codes are skipped.
    const auto message = console_.Expect(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS, 15s);
    if (!message) break;
    persist::LeReader data(message->Data());
    uint32_t id = 0;
    uint32_t status = 0;
    // The data must be exactly two 32-bit values, id then status; anything else stops the
    // collection with what has been gathered so far.
    if (!data.ReadU32(id) || !data.ReadU32(status) || !data.AtEnd()) break;
    statuses.emplace_back(id, status);
  }
  // Sorted by id, then status, so the order of arrival does not matter; there are fewer than
  // `count` entries when a wait ran out.
  std::sort(statuses.begin(), statuses.end());
  return statuses;
}

std::vector<uint32_t> UpdateProcessTest::StopAndReadStatuses() {
  // A clean stop is expected to exit with code 0.
  EXPECT_EQ(velmora_.Stop(), 0);
  const auto accounts = engine::DecodeList<engine::DdnsAccount>(
      persist::ReadFile(data_ + "ddns.dat").value_or(std::vector<uint8_t>{}), records::ListType::kDdns);
  std::vector<uint32_t> statuses;
  for (const auto& account : accounts) statuses.push_back(account->GetStatus());
  return statuses;
}

}  // namespace velmora::testing
