/*
 * Links a service's start type to systemd: it tells whether systemd runs the machine, derives a
 * unit name from a service name, and runs systemctl to enable or disable that unit. Every way that
 * run can end is turned into a ControlStatus.
 */
#include "platform/service/systemd_unit.h"

#include <unistd.h>

#include <chrono>

#include "platform/machine/machine_root.h"
#include "platform/process/process.h"

namespace velmora::service {

bool SystemdManagesTheMachine() {
  // The check systemd itself documents: this folder exists only when systemd booted the machine.
  return machine::Root().empty() && ::access("/run/systemd/system", F_OK) == 0;
}

std::string UnitName(const std::string& serviceName) {
  std::string unit = serviceName;
  for (char& c : unit) {
    // Only ASCII A to Z are lowered, with no locale involved; every other byte passes through
    // unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return unit + ".service";
}

ControlStatus SetUnitEnabled(const std::vector<std::string>& systemctl, const std::string& unit, bool enable) {
  auto argv = systemctl;
  const char* verb = enable ? "enable" : "disable";
  argv.insert(argv.end(), {verb, "--quiet", unit});
  process::StartOptions options;
  options.wait = true;
  options.waitLimit = std::chrono::minutes(1);
  const auto result = process::Start(argv, options);
  const std::string what = "systemctl " + std::string(verb) + " " + unit;
  if (!result.started) return {ControlStatus::Code::SystemError, "cannot run " + what + ": " + result.ErrorText()};
  if (result.timedOut) return {ControlStatus::Code::Timeout, what + " did not finish within a minute"};
  // A run that did not exit normally gets no code in its message. Exit 1 on disable gives
  // "systemctl disable velmora.service failed with exit code 1".
  if (!result.exited || result.exitCode != 0) {
    return {ControlStatus::Code::SystemError,
            what + " failed" + (result.exited ? " with exit code " + std::to_string(result.exitCode) : "")};
  }
  return {};
}

}  // namespace velmora::service
