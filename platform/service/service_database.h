#pragma once
// The service database: one registry key per installed service under LocalMachine, holding the
// command line that starts it and its start type.
//
//   [System\Services\Velmora]
//   "ImagePath"="/usr/bin/velmora"
//   "Start"=dword:00000003          ; 2 automatic, 3 on demand
//   "DeleteFlag"=dword:00000001     ; only while a deleted service still runs
//
// A service deleted while it runs is only marked; its entry goes once it has stopped.

#include <cstdint>
#include <string>

#include "platform/registry/registry.h"

namespace velmora::service {

enum class StartType : uint32_t { Automatic = 2, Demand = 3 };

struct ServiceConfig {
  std::string imagePath;  // a command line; its program is an absolute path
  StartType startType = StartType::Demand;
  bool markedForDeletion = false;
};

// System\Services\<name>
std::string ServiceKeyPath(const std::string& name);

// Reads a service's entry; NotFound when the service is not installed, InvalidName for a name
// that IsValidServiceName refuses.
registry::Status ReadServiceConfig(const std::string& name, ServiceConfig& out);
// Creates the entry unless one exists; `created` tells which. An existing entry is left as it is.
registry::Status CreateServiceEntry(const std::string& name, const ServiceConfig& config, bool& created);
registry::Status SetServiceStartType(const std::string& name, StartType type);
registry::Status MarkServiceForDeletion(const std::string& name);
registry::Status DeleteServiceEntry(const std::string& name);
// Removes the entry of a service that is marked for deletion and no longer runs.
void RemoveIfMarkedForDeletion(const std::string& name);

}  // namespace velmora::service
