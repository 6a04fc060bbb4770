// A real velmora program with a web-page detection method of 60 s and no console: the page (a
// loopback proxy that answers every request with a what-is-my-IP page) is asked for every minute,
// not every minute and a half, although the service defers its timers between the runs. The
// first look stores the address, which brings the deferred timers back; the second finds it
// known, so the detection timer stays deferred until the third is due.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/persist/atomic_file.h"
#include "plugins/common/plugin_ids.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/conf_file.h"
#include "testsupport/child_process.h"
#include "testsupport/console/installed_modules.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/temp_root.h"

namespace velmora::program {

using namespace engine;
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DetectionInterval, AMinuteMethodAsksForItsPageEveryMinute) {
  std::mutex mutex;
  std::vector<Clock::time_point> asked;
  testing::HttpTestServer page(testing::HttpTestServer::Options::ForwardProxy());
  page.SetHandler([&](const testing::ReceivedRequest&) {
    std::lock_guard<std::mutex> lock(mutex);
    asked.push_back(Clock::now());
    return testing::ScriptedResponse::WithLength(200, "<html><body>Current IP Address: 198.51.100.1</body></html>\r\n");
  });

  testing::TempMachineRoot root;
  ASSERT_EQ(testing::InstallModules(root.path(), {"Source.so"}, {SOURCE_COMPONENT_LIST}), "");
  ServiceSettings folders;  // makes the data folders
  ListEncoder methods;
  methods.Append(IpDetectionMethod(Method(plugins::kSourceRemote, "Web page", {0, 0}, 60)));  // page row 0
  ConfData conf;
  conf.proxy = page.Address();
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + "ipdet.dat", std::move(methods).Finish()));
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + "Conf.dat", EncodeConf(conf)));
  testing::VelmoraUnderTest velmora(root);
  ASSERT_TRUE(velmora.Start()) << velmora.Log();

  // The first run at the first tick, then two gaps: about two and a half minutes. The times the
  // handler noted are waited for themselves: the server counts a request before its handler runs.
  const auto noted = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return asked.size();
  };
  ASSERT_TRUE(testing::WaitFor([&] { return noted() >= 3; }, 240s)) << velmora.Log();
  std::lock_guard<std::mutex> lock(mutex);
  for (size_t i = 1; i < 3; ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(asked[i] - asked[i - 1]);
    RecordProperty("gap" + std::to_string(i) + "_ms", std::to_string(gap.count()));
    // A tick keeps its phase however late the loop wakes for it: 60 s, give or take the moments
    // a loaded machine takes to run the method; a deferral past the due tick makes it 90 s.
    EXPECT_GT(gap, 50s) << i << "\n" << velmora.Log();
    EXPECT_LT(gap, 80s) << i << "\n" << velmora.Log();
  }
  EXPECT_EQ(velmora.Stop(), 0);
}

}  // namespace
}  // namespace velmora::program
