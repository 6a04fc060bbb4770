// The version check over the system's HTTP client against a loopback version server.
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "service/engine/core/version_check.h"
#include "service/engine/settings/registry_values.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

// The scripted server answers once with status 200 and "Velmora 131844"; Run returns 131844, and
// its one request names the version page and sends a User-Agent starting "Velmora/4.3.1 ".
TEST(VersionCheckNetwork, AsksTheConfiguredServerForTheVersionPage) {
  testing::TempMachineRoot root;
  testing::HttpTestServer server;
  server.Enqueue(testing::ScriptedResponse::WithLength(200, "Velmora 131844"));
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(VersionCheck::Run(host, "", NetworkPageFetcher()), 131844u);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/Download/CheckVersion.asp?app=Velmora");
  EXPECT_EQ(requests[0].Header("User-Agent").rfind("Velmora/4.3.1 ", 0), 0u);
}

TEST(VersionCheckNetwork, AnUnreachableServerIsAFailedCheck) {
  testing::TempMachineRoot root;
  uint16_t closedPort = 0;
  {
    // The server is destroyed when this block ends, so nothing listens on its port when Run
    // connects; the failed fetch yields nullopt, not a version.
    testing::HttpTestServer gone;
    closedPort = gone.port();
  }
  EXPECT_EQ(VersionCheck::Run("127.0.0.1:" + std::to_string(closedPort), "", NetworkPageFetcher()), std::nullopt);
}

}  // namespace
}  // namespace velmora::engine
