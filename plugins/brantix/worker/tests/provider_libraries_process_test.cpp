// End to end with the real velmora program under a temporary machine root, the Source, Brantix
// and Solvane modules installed by velmora-setup, and the service's proxy setting leading every
// request to a loopback stand-in: the web-page method finds a new address, and one account of
// each library publishes it, StaticCling through its challenge and response.
#include <gtest/gtest.h>

#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/update/provider/basic_credentials.h"
#include "testsupport/console/update_process.h"

namespace velmora {
namespace {

using testing::ReceivedRequest;
using testing::ScriptedResponse;

// The providers' update hosts: EuroDynDns knows one user, StaticCling hands out a challenge and
// takes the right response to it (md5("c0ffee42" + md5("right"))), No-IP refuses the password.
ScriptedResponse Providers(const ReceivedRequest& request, const std::string& address) {
  const std::string& url = request.target;
  if (url.starts_with("http://update.eurodyndns.org/")) {
    if (request.Header("Authorization") != "Basic " + provider::BasicCredentials("home", "right")) {
      return ScriptedResponse::WithLength(200, "badauth\r\nbadauth\r\n");
    }
    return ScriptedResponse::WithLength(200, "good " + address + "\r\nnochg " + address + "\r\n");
  }
  if (url == "http://www.staticcling.org/chal.html") return ScriptedResponse::WithLength(200, "c0ffee42\r\n");
  if (url.starts_with("http://www.staticcling.org/update.html?login=home&pass=3698a65d24b7da4c899332a4decd7876&")) {
    return ScriptedResponse::WithLength(200, "Success.\r\n");
  }
  if (url.starts_with("http://dynupdate.no-ip.com/dns?")) {
    return ScriptedResponse::WithLength(200, "home.example.org:4\r\n");
  }
  return ScriptedResponse::WithLength(200, "Bad password.\r\n");
}

class ProviderLibrariesProcess : public testing::UpdateProcessTest {};

TEST_F(ProviderLibrariesProcess, AWebPageAddressReachesOneAccountOfEachLibrary) {
  testing::LoopbackInternet internet({}, Providers);
  internet.SetAddress("203.0.113.7");
  ASSERT_NO_FATAL_FAILURE(Install({"Source.so", "Brantix.so", "Solvane.so"},
                                  {SOURCE_COMPONENT_LIST, BRANTIX_COMPONENT_LIST, SOLVANE_COMPONENT_LIST}));
  const brantix::EuroDynDnsSettings euroDynDns{{"a.example.org", "b.example.org"}, "home", "right"};
  const solvane::StaticClingSettings staticCling{"home", "right", solvane::kStaticClingChallenge};
  const solvane::NoIpSettings noIp{{"home.example.org"}, {}, "home", "wrong"};
  ASSERT_NO_FATAL_FAILURE(
      Start(internet, {testing::WebPageAccount(plugins::kEuroDynDns, "euro", "EuroDynDns",
                                               plugins::WriteSettingsRecord(euroDynDns)),
                       testing::WebPageAccount(plugins::kStaticCling, "cling", "StaticCling",
                                               plugins::WriteSettingsRecord(staticCling)),
                       testing::WebPageAccount(plugins::kNoIP, "noip", "NO-IP", plugins::WriteSettingsRecord(noIp))}));

  ASSERT_NO_FATAL_FAILURE(RunDetection());
  EXPECT_EQ(ReceiveStatuses(3), (std::vector<std::pair<uint32_t, uint32_t>>{
                                    {1, plugins::kStatusOk}, {2, plugins::kStatusOk}, {3, plugins::kStatusCritical}}));
  const auto updates = internet.UpdatesByUrl();
  ASSERT_EQ(updates.size(), 4u);
  EXPECT_EQ(updates[0].url, "http://dynupdate.no-ip.com/dns?username=home&password=wrong&ip=203.0.113.7"
                            "&hostname=home.example.org");
  EXPECT_EQ(updates[1].url,
            "http://update.eurodyndns.org/update/?hostname=a.example.org,b.example.org&myip=203.0.113.7");
  EXPECT_EQ(updates[2].url, "http://www.staticcling.org/chal.html");
  EXPECT_EQ(updates[3].url,
            "http://www.staticcling.org/update.html?login=home&pass=3698a65d24b7da4c899332a4decd7876&chal=c0ffee42"
            "&ip=203.0.113.7");

  const std::string log = velmora_.Log();
  EXPECT_NE(log.find("\tAccount name: euro\tUpdate status: OK!\tMessage: a.example.org ::"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\tAccount name: cling\tUpdate status: OK!\tMessage: Success."), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: noip\tUpdate status: Critical!\tMessage: home.example.org:Invalid password"),
            std::string::npos)
      << log;

  EXPECT_EQ(StopAndReadStatuses(),
            (std::vector<uint32_t>{plugins::kStatusOk, plugins::kStatusOk, plugins::kStatusCritical}));
}

}  // namespace
}  // namespace velmora
