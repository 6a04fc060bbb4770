#pragma once
// End-to-end runs of dynamic-DNS updates: the real velmora program under a temporary machine
// root, plug-in modules installed by the real velmora-setup, the web-page IP detection method,
// the test's accounts, and the service's proxy setting leading every request to a loopback
// Internet: the what-is-my-IP page and the providers' update hosts.
//
//   class FooProcess : public testing::UpdateProcessTest {};
//   TEST_F(FooProcess, ...) {
//     testing::LoopbackInternet internet({}, Provider);
//     internet.SetAddress("203.0.113.7");
//     ASSERT_NO_FATAL_FAILURE(Install({"Source.so", "Foo.so"}, {SOURCE_LIST, FOO_LIST}));
//     ASSERT_NO_FATAL_FAILURE(Start(internet, {account}));
//     ASSERT_NO_FATAL_FAILURE(RunDetection());
//     EXPECT_EQ(ReceiveStatuses(1), ...);
//     EXPECT_EQ(StopAndReadStatuses(), ...);
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "service/engine/records/ddns_account.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/temp_root.h"

namespace velmora::testing {

// The what-is-my-IP page (plain http, answered at the proxy) and the providers' update hosts
// (plain http at the proxy, https through CONNECT). `provider` answers each update request with
// the address that the page shows.
class LoopbackInternet {
 public:
  using Provider = std::function<ScriptedResponse(const ReceivedRequest& request, const std::string& address)>;

  LoopbackInternet(const std::vector<std::string>& httpsHosts, Provider provider);
  void SetAddress(const std::string& address);
  // The update requests, in the order they arrived.
  std::vector<ProviderRequest> Updates() const;
  // The same in the order of their URLs, for updates made by concurrent threads.
  std::vector<ProviderRequest> UpdatesByUrl() const;

  ProviderServer server;

 private:
  mutable std::mutex mutex_;
  std::string address_;
};

// An account of the web-page method with a plug-in's settings record.
records::DdnsAccountFields WebPageAccount(uint32_t pluginId, const std::string& name, const std::string& accountType,
                                          std::vector<uint8_t> settings);

class UpdateProcessTest : public ::testing::Test {
 protected:
  static constexpr char kMethodName[] = "Web page";

  // Runs velmora-setup with a module folder holding the build's `modules` and a list folder
  // holding the `lists` files.
  void Install(const std::vector<std::string>& modules, const std::vector<std::string>& lists);
  // Writes the web-page method, the accounts and the proxy setting, starts the program and logs
  // a console in.
  void Start(const LoopbackInternet& internet, const std::vector<records::DdnsAccountFields>& accounts);
  // The console asks for a detection of the web-page method.
  void RunDetection();
  // Account id (1 upwards, in list order) and status of each MSG_DDNS_STATUS until `count`
  // arrived, sorted by id.
  std::vector<std::pair<uint32_t, uint32_t>> ReceiveStatuses(size_t count);
  // Stops the process; the statuses it wrote back to the account list, in list order.
  std::vector<uint32_t> StopAndReadStatuses();

  TempMachineRoot root_;
  VelmoraUnderTest velmora_{root_};
  ConsoleClient console_;
  std::string data_;
};

}  // namespace velmora::testing
