/*
 * Builds a MonitorEngine over a temporary machine root and gives each pool a queue the test reads
 * directly. It also supplies helpers that build console records as bytes. Tests move time forward
 * with `now`, drain queues to see which jobs a call produced, and read the log text to check
 * messages.
 */
#pragma once
#include <span>

#include "platform/persist/le_writer.h"
#include "service/engine/core/monitor_engine.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {

// An engine over real settings, log and cache in a temporary machine root, with a clock the test
// sets and every pool's queue registered (nothing takes jobs from them but the test).
struct EngineFixture {
  testing::TempMachineRoot root;
  ServiceSettings settings;
  // The log's size limit is read from the settings on each call, so a limit changed in a test
  // takes effect without rebuilding the log.
  ServiceLog log{settings.GetLogFolder(), [this] { return settings.GetLogSizeLimit(); }};
  IpCache ipCache{settings.GetDataFolder()};
  ChangedLists listsChanged;
  GuardedFlag ddnsRetry;
  // The engine's clock returns this field, so tests control time in seconds with now += n.
  int64_t now = 1'700'000'000;
  // The engine is declared after every object it refers to, so they already exist when it is
  // built.
  MonitorEngine engine{EngineContext{settings, log, ipCache, listsChanged, ddnsRetry, [this] { return now; }, {}}};
  RecordQueue<IcmpJob> icmp;
  RecordQueue<HttpJob> http;
  // Registered as pools 3 to 6; FTP checks land in greeting[0].
  RecordQueue<GreetingJob> greeting[4];
  RecordQueue<DetectionJob> detection;
  RecordQueue<UpdateJob> ddns;
  RecordQueue<NotificationJob> notifications;
  RecordQueue<ServiceTask> tasks;

  EngineFixture() {
    // Settings are loaded and the log opened before any test call, because the engine writes to
    // both.
    settings.Load();
    log.Open();
    engine.RegisterQueue(1, &icmp);
    engine.RegisterQueue(2, &http);
    for (int i = 0; i < 4; ++i) engine.RegisterQueue(3 + i, &greeting[i]);
    engine.RegisterQueue(7, &detection);
    engine.RegisterQueue(8, &ddns);
    engine.RegisterQueue(9, &notifications);
    engine.RegisterQueue(10, &tasks);
  }

  template <typename Job>
  static std::vector<Job> Drain(RecordQueue<Job>& queue) {
    std::vector<Job> jobs;
    Job job;
    while (!queue.Pop(job)) jobs.push_back(job);
    return jobs;
  }

  std::vector<uint32_t> TaskTypes() {
    std::vector<uint32_t> types;
    for (const auto& t : Drain(tasks)) types.push_back(t.type);
    return types;
  }

  // An unreadable log reads as the empty string, so text searches simply find nothing.
  std::string LogText() { return log.ReadAll().value_or(""); }
};

// Record bytes as the console sends them.
template <typename Fields>
std::vector<uint8_t> Bytes(const Fields& fields) {
  persist::LeWriter w;
  records::WriteFields(w, fields);
  return w.Take();
}

inline records::IpDetectionMethodFields Method(uint32_t pluginId, const std::string& name,
                                                std::vector<uint8_t> settings = {}, int32_t interval = 0) {
  records::IpDetectionMethodFields f;
  f.pluginId = pluginId;
  f.name = records::ByteString::FromText(name);
  // Settings are stored only when non-empty; an empty vector leaves the record's default.
  if (!settings.empty()) f.settings = records::ByteString::FromBytes(settings);
  f.interval = interval;
  return f;
}

inline records::DdnsAccountFields Account(uint32_t pluginId, uint32_t methodId, const std::string& name,
                                          std::vector<uint8_t> settings = {}, bool enabled = true,
                                          uint32_t status = 1) {
  records::DdnsAccountFields f;
  f.pluginId = pluginId;
  f.methodId = methodId;
  f.name = records::ByteString::FromText(name);
  if (!settings.empty()) f.settings = records::ByteString::FromBytes(settings);
  f.updateEnabled = enabled ? 1 : 0;
  f.status = status;
  return f;
}

inline records::NotificationMethodFields Notifier(uint32_t pluginId, const std::string& name,
                                                  std::vector<uint8_t> settings = {}) {
  records::NotificationMethodFields f;
  f.pluginId = pluginId;
  f.name = records::ByteString::FromText(name);
  if (!settings.empty()) f.settings = records::ByteString::FromBytes(settings);
  return f;
}

inline records::IcmpCheckFields Icmp(const std::string& target, int32_t minutes = 1, bool paused = false,
                                     uint32_t status = 1) {
  records::IcmpCheckFields f;
  f.target = records::ByteString::FromText(target);
  // Given in minutes; the engine holds it in seconds, so 1 becomes 60.0 and 5 becomes 300.0.
  f.check.interval = minutes;
  f.check.paused = paused ? 1 : 0;
  f.check.status = status;
  return f;
}

}  // namespace velmora::engine
