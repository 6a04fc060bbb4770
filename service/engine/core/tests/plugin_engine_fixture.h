#pragma once
#include <cstdlib>

#include "platform/persist/atomic_file.h"
#include "plugins/common/event_table.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/core/tests/fake_outlet.h"
#include "testsupport/plugins/test_plugins.h"

namespace velmora::engine {

// An engine whose plug-in items find the test plug-ins (TestPlugins.so, installed under the
// test's machine root); the plug-ins record their calls in a file the test reads.
struct PluginEngineFixture : EngineFixture {
  std::string pluginLog = root.path() + "/plugin-calls.log";
  FakeOutlet outlet;

  PluginEngineFixture() {
    testing::InstallTestPlugins();
    ::setenv(testing::kTestPluginLogVariable, pluginLog.c_str(), 1);
    outlet.sessions = {1};
    engine.SetConsoleOutlet(&outlet);
  }
  ~PluginEngineFixture() { ::unsetenv(testing::kTestPluginLogVariable); }

  std::string PluginCalls() { return persist::ReadTextFile(pluginLog).value_or(""); }
  void ClearPluginCalls() { ::unlink(pluginLog.c_str()); }

  void EnableAllEvents() {
    EventMask mask{};
    for (const auto& row : plugins::kEventTable) plugins::EnableEvent(mask, row.code, true);
    settings.SetEventMask(mask);
  }

  std::vector<uint16_t> NotifiedCodes() {
    std::vector<uint16_t> codes;
    for (const auto& job : Drain(notifications)) codes.push_back(job.code);
    return codes;
  }
};

}  // namespace velmora::engine
