// End to end with the real velmora program under a temporary machine root, the real Source and
// Update modules installed by velmora-setup, and the service's proxy setting leading every
// request to a loopback stand-in: the web-page method finds a new address on its page, and the
// DynDns accounts that publish it are updated over https.
#include <gtest/gtest.h>

#include "plugins/common/plugin_ids.h"
#include "plugins/common/settings_record.h"
#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/worker/dyndns_obj.h"
#include "testsupport/console/update_process.h"
#include "testsupport/process_status.h"

namespace velmora::update {
namespace {

using namespace std::chrono_literals;
using plugins::TextForm;
using testing::ReceivedRequest;
using testing::ScriptedResponse;
using Internet = testing::LoopbackInternet;

records::DdnsAccountFields CustomAccount(const std::string& name, const std::string& host, const std::string& user,
                                         const std::string& password) {
  plugins::SettingsWriter record;
  record.U32(1);  // https
  record.List({host}, TextForm::WithoutZero);
  record.U32(0);  // not offline
  record.Text(user, TextForm::WithoutZero);
  record.Text(password, TextForm::WithoutZero);
  return testing::WebPageAccount(plugins::kDynDnsCustom, name, "DynDns (Custom)", record.Take());
}

// The DynDns update host, which knows one user.
ScriptedResponse DynDnsProvider(const ReceivedRequest& request, const std::string& address) {
  if (request.tls && request.Header("Authorization") == "Basic " + provider::BasicCredentials("home", "right")) {
    return ScriptedResponse::WithLength(200, "good " + address + "\r\n");
  }
  return ScriptedResponse::WithLength(200, "badauth\r\n");
}

// Whether the process has a shared library mapped whose file name starts with `prefix`.
bool HasLibrary(int pid, const std::string& prefix) {
  for (const std::string& name : testing::MappedFileNames(pid)) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

// A velmora process with the Source and Update modules installed.
class UpdateProcess : public testing::UpdateProcessTest {
 protected:
  void Start(const Internet& internet, const std::vector<records::DdnsAccountFields>& accounts) {
    ASSERT_NO_FATAL_FAILURE(Install({"Source.so", "Update.so"}, {SOURCE_COMPONENT_LIST, UPDATE_COMPONENT_LIST}));
    ASSERT_NO_FATAL_FAILURE(UpdateProcessTest::Start(internet, accounts));
  }
};

TEST_F(UpdateProcess, AWebPageAddressIsPublishedOverHttpsAndARefusedAccountIsLeftAlone) {
  Internet internet({std::string(kDynDnsUpdateHost)}, DynDnsProvider);
  internet.SetAddress("203.0.113.7");
  ASSERT_NO_FATAL_FAILURE(Start(internet, {CustomAccount("home", "home.example.org", "home", "right"),
                                           CustomAccount("refused", "other.example.org", "home", "wrong")}));

  // The console asks for a detection: the page shows a new address, and both accounts of the
  // method are updated with it.
  ASSERT_NO_FATAL_FAILURE(RunDetection());
  EXPECT_EQ(ReceiveStatuses(2),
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
  EXPECT_TRUE(HasLibrary(velmora_.Pid(), "libssl.so"));  // opened for the first https update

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
  EXPECT_EQ(ReceiveStatuses(1), (std::vector<std::pair<uint32_t, uint32_t>>{{1, plugins::kStatusOk}}));
  EXPECT_TRUE(console_.ReceivesNothing(500ms));
  updates = internet.Updates();
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_NE(updates[2].url.find("hostname=home.example.org&myip=203.0.113.8&"), std::string::npos) << updates[2].url;
  log = velmora_.Log();
  EXPECT_NE(log.find(std::string("\t") + kMethodName + "\tIP: 203.0.113.8\r\n"), std::string::npos) << log;

  // The statuses are written back at the stop.
  EXPECT_EQ(StopAndReadStatuses(), (std::vector<uint32_t>{plugins::kStatusOk, plugins::kStatusCritical}));
}

// A provider whose reply is over the size limit: the update fails, and the log line says why.
TEST_F(UpdateProcess, AReplyOverTheSizeLimitIsLoggedWithItsCause) {
  Internet internet({std::string(kDynDnsUpdateHost)}, [](const ReceivedRequest&, const std::string&) {
    return ScriptedResponse::WithLength(200, std::string(1024 * 1024 + 1, 'g'));
  });
  internet.SetAddress("203.0.113.7");
  ASSERT_NO_FATAL_FAILURE(Start(internet, {CustomAccount("big", "big.example.org", "home", "right")}));
  ASSERT_NO_FATAL_FAILURE(RunDetection());
  EXPECT_EQ(ReceiveStatuses(1), (std::vector<std::pair<uint32_t, uint32_t>>{{1, plugins::kStatusError}}));
  const std::string log = velmora_.Log();
  EXPECT_NE(log.find("\tAccount name: big\tUpdate status: Error!\tMessage: the reply's body of 1048577 bytes "
                     "exceeds the limit of 1048576 bytes\r\n"),
            std::string::npos)
      << log;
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
  return testing::WebPageAccount(plugins::kGeneric, name, "Generic component", record.Take());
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
  EXPECT_EQ(ReceiveStatuses(2),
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

// OpenSSL's TLS library and net-snmp are opened when TLS or SNMP is first used (the first test
// shows an https update opening it): a service that has only updated over plain http, Basic
// credentials included, has neither mapped. (The console's login has opened the crypto library.)
TEST_F(UpdateProcess, APlainRoundLeavesTlsAndNetSnmpUnopened) {
  Internet internet({"secure.example.net"}, GenericProviders);
  internet.SetAddress("203.0.113.9");
  ASSERT_NO_FATAL_FAILURE(Start(internet, {GenericAccount("plain", {"a.example.org"},
                                                          "http://update.example.net/dyn?hosts=###HOST###", true)}));
  ASSERT_TRUE(HasLibrary(velmora_.Pid(), "libc.so"));  // the maps are read
  ASSERT_NO_FATAL_FAILURE(RunDetection());
  ASSERT_EQ(ReceiveStatuses(1).size(), 1u);
  ASSERT_EQ(internet.Updates().size(), 1u);
  EXPECT_EQ(internet.Updates()[0].Header("Authorization"), "Basic aG9tZTpyJmdodA==");  // home:r&ght
  for (const char* library : {"libssl.so", "libnetsnmp.so"}) {
    EXPECT_FALSE(HasLibrary(velmora_.Pid(), library)) << library << " is mapped after a plain round";
  }
}

}  // namespace
}  // namespace velmora::update
