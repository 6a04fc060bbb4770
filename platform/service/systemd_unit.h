#pragma once
// The systemd side of a service's start type. On a machine whose init system is systemd, a
// service that starts automatically also has its unit enabled, so that it starts at boot;
// velmora ships velmora.service for this.

#include <string>
#include <vector>

#include "platform/service/service_manager.h"

namespace velmora::service {

// True when the machine root is "/" and systemd is the init system: only then do units apply.
bool SystemdManagesTheMachine();

// The unit of a service: its name in lower case with ".service" ("Velmora" -> "velmora.service").
std::string UnitName(const std::string& serviceName);

// Runs `systemctl enable|disable --quiet <unit>` (`systemctl` is the program and any leading
// arguments) and waits for it, at most a minute.
ControlStatus SetUnitEnabled(const std::vector<std::string>& systemctl, const std::string& unit, bool enable);

}  // namespace velmora::service
