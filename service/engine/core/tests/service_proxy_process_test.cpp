// The service's proxy setting in a real velmora program, with the real plug-in modules installed
// by velmora-setup and loopback servers standing in for proxies, web hooks and the version
// server: a proxy set, changed or cleared from the console reaches the existing web-page
// detection method at its next run; this machine's loopback is reached directly, never through
// the proxy (a link check, a script's web hook, the version check); and a version page that is
// no version is a failed check that raises no event.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/settings/vbs_settings.h"
#include "plugins/source/settings/remote_settings.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/core/version_check.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/registry_values.h"
#include "service/engine/settings/service_settings.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/installed_modules.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::ReceivedRequest;
using testing::ScriptedResponse;

constexpr char kMethodName[] = "Web page";

// A forward proxy that answers every request itself with a what-is-my-IP page.
std::unique_ptr<HttpTestServer> PageProxy(const std::string& address) {
  auto proxy = std::make_unique<HttpTestServer>(HttpTestServer::Options::ForwardProxy());
  proxy->SetHandler([address](const ReceivedRequest&) {
    return ScriptedResponse::WithLength(200, "<html><body>Current IP Address: " + address + "</body></html>\r\n");
  });
  return proxy;
}

void WriteConf(const ConfData& conf) {
  ServiceSettings folders;  // makes the data folders
  ASSERT_TRUE(persist::WriteFileAtomic(folders.GetDataFolder() + "Conf.dat", EncodeConf(conf)));
}

// Setting, changing and clearing the proxy from the console each reach the web-page method, which
// the service keeps configured between its runs, at its very next run. The program runs in a
// network namespace of the test with nothing but loopback, so the request that goes direct once
// the proxy is cleared fails there (its name is not resolved) and leaves nothing.
TEST(ServiceProxy, AChangeReachesTheExistingWebPageMethodAtItsNextRun) {
  testing::NetworkNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << ns.error();
  ASSERT_TRUE(ns.SetResolverConfig("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")) << ns.error();
  std::unique_ptr<HttpTestServer> first, second;
  ASSERT_TRUE(ns.Run([&] {
    first = PageProxy("198.51.100.1");
    second = PageProxy("198.51.100.2");
  }));

  testing::TempMachineRoot root;
  ASSERT_EQ(testing::InstallModules(root.path(), {"Source.so"}, {SOURCE_COMPONENT_LIST}), "");
  ServiceSettings folders;
  ListEncoder methods;
  methods.Append(IpDetectionMethod(Method(plugins::kSourceRemote, kMethodName, {0, 0}, 86400)));  // page row 0
  ASSERT_TRUE(persist::WriteFileAtomic(folders.GetDataFolder() + "ipdet.dat", std::move(methods).Finish()));
  ConfData conf;
  conf.proxy = first->Address();
  ASSERT_NO_FATAL_FAILURE(WriteConf(conf));

  testing::VelmoraUnderTest velmora(root);
  velmora.SetExecPrefix(ns.ExecPrefix());
  ASSERT_TRUE(velmora.Start()) << velmora.Log();
  testing::ConsoleClient console;
  bool loggedIn = false;
  ASSERT_TRUE(ns.Run([&] { loggedIn = console.Connect(velmora.Port()) && console.Login(velmora.Password()); }));
  ASSERT_TRUE(loggedIn);

  // Each run answers the consoles with the method's address, or "Error".
  const auto detect = [&] {
    EXPECT_TRUE(console.Send(wire::MSG_IPDET_RUN, wire::U32Data(plugins::kSourceRemote)));
    const auto result = console.Expect(wire::MSG_KIND_DATA, wire::MSG_LAST_IP, 30s);
    if (!result || result->Data().size() < 5) return std::string("<no result>");
    return std::string(result->Data().begin() + 4, result->Data().end() - 1);
  };
  const auto setProxy = [&](const std::string& proxy) {
    EXPECT_TRUE(console.Send(wire::MSG_SET_PROXY, wire::TextData(proxy)));
  };
  const std::string page(source::kRemotePageUrls[0]);

  EXPECT_EQ(detect(), "198.51.100.1");
  setProxy(second->Address());
  EXPECT_EQ(detect(), "198.51.100.2");
  setProxy("");
  EXPECT_EQ(detect(), "Error");
  setProxy(first->Address());
  EXPECT_EQ(detect(), "198.51.100.1");

  ASSERT_EQ(first->RequestCount(), 2u);
  ASSERT_EQ(second->RequestCount(), 1u);
  for (const auto& request : {first->Requests()[0], first->Requests()[1], second->Requests()[0]}) {
    EXPECT_EQ(request.requestLine, "GET " + page + " HTTP/1.0");
  }
  EXPECT_NE(velmora.Log().find(std::string("\t") + kMethodName + "\tIP: Error"), std::string::npos) << velmora.Log();
  EXPECT_EQ(velmora.Stop(), 0);
}

// A velmora program whose proxy is a recording proxy that answers every request with its own page,
// with a script notifier that posts what it is told to a web hook on this machine.
class LoopbackPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy.SetHandler([](const ReceivedRequest&) { return ScriptedResponse::WithLength(502, "the proxy's page"); });
    hook.SetHandler([](const ReceivedRequest&) { return ScriptedResponse::WithLength(200, "ok"); });
    ASSERT_EQ(testing::InstallModules(root.path(), {"Notification.so"}, {NOTIFICATION_COMPONENT_LIST}), "");
  }

  // Starts the program with the proxy and the events in `events` ticked, and adds the script
  // notifier, which posts "<procedure>" to the hook for each event of `procedures`.
  void Start(const std::vector<std::pair<uint16_t, std::string>>& procedures) {
    ConfData conf;
    conf.proxy = proxy.Address();
    for (const auto& [code, procedure] : procedures) plugins::EnableEvent(conf.eventMask, code, true);
    ASSERT_NO_FATAL_FAILURE(WriteConf(conf));
    ASSERT_TRUE(velmora.Start()) << velmora.Log();
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login(velmora.Password()));

    notification::VbsSettings script;
    script.script = "Sub Post(body)\r\n"
                    "  Set http = CreateObject(\"MSXML2.ServerXMLHTTP\")\r\n"
                    "  http.open \"POST\", \"" + hook.Url("/hook") + "\", False\r\n"
                    "  http.send body\r\n"
                    "End Sub\r\n";
    for (const auto& [code, procedure] : procedures) {
      script.script += "Sub " + procedure + "\r\n  Post \"" + procedure + "\"\r\nEnd Sub\r\n";
      script.entries.push_back({code, procedure});
    }
    const auto method =
        Bytes(Notifier(plugins::kNotifierScript, "Hook", notification::WriteVbsSettings(script)));
    ASSERT_TRUE(console.Send(wire::MSG_NOTIF_ADD, method));
    ASSERT_TRUE(console.Expect(wire::MSG_KIND_DATA, wire::MSG_NOTIF_ADD));
  }

  // The bodies the hook received, once `count` arrived.
  std::vector<std::string> HookBodies(size_t count) {
    EXPECT_TRUE(hook.WaitForRequests(count, 30s)) << velmora.Log();
    std::vector<std::string> bodies;
    for (const auto& request : hook.Requests()) bodies.push_back(request.body);
    return bodies;
  }

  HttpTestServer proxy{HttpTestServer::Options::ForwardProxy()};
  HttpTestServer hook;
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  testing::ConsoleClient console;
};

// A link check of a web server on this machine and the script's web hook on this machine both
// go direct, whatever the service's proxy.
TEST_F(LoopbackPeers, ALinkCheckAndAWebHookOnThisMachineSkipTheProxy) {
  HttpTestServer site;
  site.SetHandler([](const ReceivedRequest&) { return ScriptedResponse::WithLength(200, ""); });
  ASSERT_NO_FATAL_FAILURE(Start({{plugins::EVT_HTTP_CHECK_OK, "OnCheckOk"}}));

  for (const std::string host : {"127.0.0.1", "localhost"}) {
    records::HttpCheckFields link;
    link.url = records::ByteString::FromText(site.Url("/health", host));
    link.check.interval = 600;
    ASSERT_TRUE(console.Send(wire::MSG_HTTP_ADD, Bytes(link)));
  }
  std::vector<uint32_t> statuses;
  while (statuses.size() < 2) {
    const auto status = console.Expect(wire::MSG_KIND_DATA, wire::MSG_HTTP_STATUS, 30s);
    ASSERT_TRUE(status) << velmora.Log();
    statuses.push_back(status->Data()[4]);
  }
  EXPECT_EQ(statuses, (std::vector<uint32_t>{records::kCheckOk, records::kCheckOk})) << velmora.Log();
  EXPECT_EQ(HookBodies(2), (std::vector<std::string>{"OnCheckOk", "OnCheckOk"}));
  EXPECT_EQ(site.RequestCount(), 2u);
  EXPECT_EQ(proxy.RequestCount(), 0u);
}

// The version server answers a page that is no version ("good 127.0.0.1", an update reply): the
// console that asked hears that the check failed (312) and no "new version" event is raised, so
// the next event the hook hears is a link check's. A page with a newer version is then told as
// such (310) and raises the event. The version server on this machine is asked directly.
TEST_F(LoopbackPeers, AVersionPageThatIsNoVersionIsAFailedCheckWithoutAnEvent) {
  HttpTestServer versions;
  std::mutex pageMutex;
  std::string page = "good 127.0.0.1";
  versions.SetHandler([&](const ReceivedRequest&) {
    std::lock_guard lock(pageMutex);
    return ScriptedResponse::WithLength(200, page);
  });
  HttpTestServer site;
  site.SetHandler([](const ReceivedRequest&) { return ScriptedResponse::WithLength(200, ""); });
  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok());
  ASSERT_TRUE(key.SetString(kVersionCheckHostValue, versions.Address()).ok());
  ASSERT_NO_FATAL_FAILURE(
      Start({{plugins::EVT_NEW_VERSION_AVAILABLE, "OnNewVersion"}, {plugins::EVT_HTTP_CHECK_OK, "OnCheckOk"}}));

  ASSERT_TRUE(console.Send(wire::MSG_CHECK_VERSION));
  ASSERT_TRUE(console.Expect(wire::MSG_KIND_ANSWER, wire::MSG_VERSION_CHECK_FAILED, 30s)) << velmora.Log();
  records::HttpCheckFields link;
  link.url = records::ByteString::FromText(site.Url("/health"));
  link.check.interval = 600;
  ASSERT_TRUE(console.Send(wire::MSG_HTTP_ADD, Bytes(link)));
  EXPECT_EQ(HookBodies(1), (std::vector<std::string>{"OnCheckOk"}));

  {
    std::lock_guard lock(pageMutex);
    page = "Velmora 131844";  // 4.3 build 2
  }
  ASSERT_TRUE(console.Send(wire::MSG_CHECK_VERSION));
  EXPECT_TRUE(console.Expect(wire::MSG_KIND_ANSWER, wire::MSG_VERSION_NEWER, 30s)) << velmora.Log();
  EXPECT_EQ(HookBodies(2), (std::vector<std::string>{"OnCheckOk", "OnNewVersion"}));
  EXPECT_EQ(versions.RequestCount(), 2u);
  EXPECT_EQ(proxy.RequestCount(), 0u);
}

}  // namespace
}  // namespace velmora::engine
