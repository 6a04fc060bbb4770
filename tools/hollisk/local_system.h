#pragma once
// The tool's System on this machine: the local service control manager, the steady clock, the
// registry's LocalMachine hive and programs started without a shell.

#include "tools/hollisk/hollisk.h"

namespace velmora::hollisk {

class LocalSystem final : public System {
 public:
  std::unique_ptr<service::ServiceManager> OpenServiceManager(service::ControlStatus& why) override;
  void Sleep(uint32_t ms) override;
  uint64_t TickCount() override;
  registry::Status ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                                      std::string& out) override;
  process::StartResult RunAndWait(const std::string& commandLine) override;
};

}  // namespace velmora::hollisk
