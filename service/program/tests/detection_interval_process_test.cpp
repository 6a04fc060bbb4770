// A real velmora program with a web-page detection method of 60 s and no console: the page (a
// loopback proxy that answers every request with a what-is-my-IP page) is asked for every minute,
// not every minute and a half, although the service defers its timers between the runs; while
// the page shows the known address, the service's own thread sleeps through the looks, which the
// detection thread makes by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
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
#include "testsupport/process_status.h"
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

  // The first run at the first tick, then four gaps: about four and a half minutes. The times the
  // handler noted are waited for themselves: the server counts a request before its handler runs.
  const auto noted = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return asked.size();
  };
  // The times the service's own thread went to sleep (its loop runs on the program's main
  // thread), read a moment after each look.
  std::vector<long> sleeps;
  for (size_t look = 1; look <= 5; ++look) {
    ASSERT_TRUE(testing::WaitFor([&] { return noted() >= look; }, 150s)) << look << "\n" << velmora.Log();
    std::this_thread::sleep_for(1s);
    sleeps.push_back(testing::ProcStatusValue(velmora.Pid(), "voluntary_ctxt_switches"));
  }
  // The first look stored the address, which the next save writes, and made the plug-in object
  // whose module the quiet spell's release looks at a few minutes later. Over the fourth and fifth
  // looks the service's thread slept at most once (that release), where a thread that woke for
  // each look would have twice or more.
  EXPECT_LE(sleeps[4] - sleeps[2], 1) << "went to sleep after the looks: " << sleeps[0] << " " << sleeps[1] << " "
                                      << sleeps[2] << " " << sleeps[3] << " " << sleeps[4];
  std::lock_guard<std::mutex> lock(mutex);
  for (size_t i = 1; i < asked.size(); ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(asked[i] - asked[i - 1]);
    // A tick keeps its phase however late the thread that makes it wakes: 60 s, give or take the
    // moments a loaded machine takes to run the method; a deferral past the due tick makes it 90 s.
    EXPECT_GT(gap, 50s) << i << "\n" << velmora.Log();
    EXPECT_LT(gap, 80s) << i << "\n" << velmora.Log();
  }
  EXPECT_EQ(velmora.Stop(), 0);
}

}  // namespace
}  // namespace velmora::program
