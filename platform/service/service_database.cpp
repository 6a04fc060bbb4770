/*
 * Reads and edits the service entries in the LocalMachine registry hive. Every function checks the
 * name first. Edits run as registry::EditHive callbacks that set `changed` only when they alter
 * the hive, so a lookup that finds nothing changes nothing. ConfigOf maps the raw values to a
 * ServiceConfig and ignores values of the wrong type. Deleting a running service takes two steps:
 * its entry is only flagged, and RemoveIfMarkedForDeletion removes it once the service no longer
 * holds its pid file.
 */
#include "platform/service/service_database.h"

#include <functional>

#include "platform/service/pid_file.h"
#include "platform/service/service_status.h"

namespace velmora::service {

namespace {

using registry::Hive;
using registry::HiveId;
using registry::Status;
using registry::Value;
using registry::ValueType;
using Code = Status::Code;

constexpr const char* kImagePath = "ImagePath";
constexpr const char* kStart = "Start";
constexpr const char* kDeleteFlag = "DeleteFlag";

Status CheckName(const std::string& name) {
  return IsValidServiceName(name) ? Status() : Status(Code::InvalidName, "invalid service name");
}

ServiceConfig ConfigOf(const registry::KeyData& key) {
  ServiceConfig config;
  if (const Value* image = key.Find(kImagePath);
      image && (image->type == ValueType::String || image->type == ValueType::ExpandString))
    config.imagePath = image->text;
  // Only a dword equal to 2 means automatic. A missing Start value, a value of another type, or
  // any other number leaves the default, Demand. For DeleteFlag, any nonzero dword counts as
  // marked.
  if (const Value* start = key.Find(kStart); start && start->type == ValueType::Dword &&
                                             start->dword == static_cast<uint32_t>(StartType::Automatic))
    config.startType = StartType::Automatic;
  if (const Value* flag = key.Find(kDeleteFlag); flag && flag->type == ValueType::Dword && flag->dword != 0)
    config.markedForDeletion = true;
  return config;
}

void SetValue(registry::KeyData& key, const char* name, Value value) {
  // An existing value of that name is overwritten whatever its type, so the key never ends up with
  // two values of the same name.
  if (Value* existing = key.Find(name)) {
    *existing = std::move(value);
  } else {
    key.values.emplace_back(name, std::move(value));
  }
}

// Changes an installed service's entry in one locked edit of the hive.
Status EditEntry(const std::string& name, const std::function<void(registry::KeyData&)>& edit) {
  if (Status s = CheckName(name); !s.ok()) return s;
  return registry::EditHive(HiveId::LocalMachine, [&](Hive& hive, bool& changed) {
    registry::KeyData* key = hive.FindKey(ServiceKeyPath(name));
    if (!key) return Status(Code::NotFound, name + " is not installed");
    edit(*key);
    // `changed` is set whatever the edit did, so every edit that finds the key counts as a change.
    changed = true;
    return Status();
  });
}

}  // namespace

std::string ServiceKeyPath(const std::string& name) { return "System\\Services\\" + name; }

Status ReadServiceConfig(const std::string& name, ServiceConfig& out) {
  if (Status s = CheckName(name); !s.ok()) return s;
  Hive hive;
  if (Status s = registry::ReadHive(HiveId::LocalMachine, hive); !s.ok()) return s;
  const registry::KeyData* key = hive.FindKey(ServiceKeyPath(name));
  if (!key) return {Code::NotFound, name + " is not installed"};
  out = ConfigOf(*key);
  return {};
}

Status CreateServiceEntry(const std::string& name, const ServiceConfig& config, bool& created) {
  created = false;
  if (Status s = CheckName(name); !s.ok()) return s;
  return registry::EditHive(HiveId::LocalMachine, [&](Hive& hive, bool& changed) {
    // An existing entry is left as it is and `created` stays false; the call still succeeds.
    if (hive.FindKey(ServiceKeyPath(name))) return Status();
    registry::KeyData& key = hive.CreateKey(ServiceKeyPath(name));
    SetValue(key, kImagePath, Value::String(config.imagePath));
    SetValue(key, kStart, Value::Dword(static_cast<uint32_t>(config.startType)));
    changed = created = true;
    return Status();
  });
}

Status SetServiceStartType(const std::string& name, StartType type) {
  return EditEntry(name, [&](registry::KeyData& key) {
    SetValue(key, kStart, Value::Dword(static_cast<uint32_t>(type)));
  });
}

Status MarkServiceForDeletion(const std::string& name) {
  return EditEntry(name, [](registry::KeyData& key) { SetValue(key, kDeleteFlag, Value::Dword(1)); });
}

Status DeleteServiceEntry(const std::string& name) {
  if (Status s = CheckName(name); !s.ok()) return s;
  const Status s = registry::Key::DeleteTree(HiveId::LocalMachine, ServiceKeyPath(name));
  // The registry's NotFound is given the same "is not installed" message that the other functions
  // use.
  return s.code() == Code::NotFound ? Status(Code::NotFound, name + " is not installed") : s;
}

void RemoveIfMarkedForDeletion(const std::string& name) {
  ServiceConfig config;
  // The entry stays if it cannot be read, if it is not marked, or if any process holds the pid
  // file. A held file whose pid is not written yet returns 0, which is still a non-empty optional,
  // so it also counts as running.
  if (!ReadServiceConfig(name, config).ok() || !config.markedForDeletion || RunningServicePid(name)) return;
  registry::EditHive(HiveId::LocalMachine, [&](Hive& hive, bool& changed) {
    const registry::KeyData* key = hive.FindKey(ServiceKeyPath(name));
    // The flag is checked again inside the edit, because the entry may have changed between the
    // read above and this edit.
    if (key && ConfigOf(*key).markedForDeletion) changed = hive.DeleteTree(ServiceKeyPath(name));
    return Status();
  });
}

}  // namespace velmora::service
