#pragma once
// The service program's objects, built in a fixed order and destroyed in the reverse order, with
// the start-up and shutdown sequences and the seven timers on the service thread.

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/service/event_loop.h"
#include "service/engine/core/ddns_update_worker.h"
#include "service/engine/core/gathering_outlet.h"
#include "service/engine/core/jobs.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/core/os_kind.h"
#include "service/engine/pools/worker_pool.h"
#include "service/link/console/console_server.h"
#include "service/monitor/pair/pair_role.h"
#include "service/monitor/pair/standby_server.h"
#include "service/program/quiet_release.h"

namespace velmora::program {

inline constexpr const char* kServiceName = "Velmora";

enum TimerIndex : size_t {
  TIMER_DETECTION = 0,
  TIMER_SAVE,
  TIMER_LIST_UPKEEP,
  TIMER_DAILY,
  TIMER_CHECKS,
  TIMER_HEARTBEAT,
  TIMER_PENDING_FAILOVER,
  kTimerCount
};

// Periods of the seven timers in milliseconds.
inline constexpr std::array<uint32_t, kTimerCount> kTimerPeriodsMs = {
    30000, 120000, 60000, 43200000, 60000, static_cast<uint32_t>(pair::kHeartbeatPeriod.count()), 1000};

// The longest a timer's tick is skipped for work that comes due by the clock: the engine's
// moments are wall-clock seconds and the loop sleeps by the monotonic clock, so a wall clock set
// forward is noticed within this time.
inline constexpr std::chrono::seconds kLongestDeferral{600};

class VelmoraService {
 public:
  // `periodsMs`: the timers' periods (tests shorten them).
  explicit VelmoraService(engine::NowFn now = engine::SystemNow,
                          const std::array<uint32_t, kTimerCount>& periodsMs = kTimerPeriodsMs);
  ~VelmoraService();
  VelmoraService(const VelmoraService&) = delete;
  VelmoraService& operator=(const VelmoraService&) = delete;

  // Runs on the service thread before its loop: settings, log, pools, lists, console server,
  // timers. A failure ends the start.
  com::HRESULT Start(service::EventLoop& loop);
  // Raises the stop signal, stops the timers, the console server and the pools, writes the lists
  // and the settings.
  void Shutdown();

  // The 1 s pending-failover timer acts only while the standby server runs, so it is armed only
  // then: the standby server's start and stop switch it (through
  // PairRole::StandbyServerRunning from any thread). Call these on the loop's thread.
  void ArmPendingFailoverTimer();
  void DisarmPendingFailoverTimer();

  engine::ServiceSettings& Settings() { return settings_; }
  engine::ServiceLog& Log() { return log_; }
  engine::MonitorEngine& Engine() { return engine_; }

 private:
  void DispatchTimer(size_t index);
  // The plug-in classes of the live items, whose modules stay loaded.
  std::vector<com::Guid> ClassesInUse();
  // A look of the module unloading: modules no item uses go when they were unused at the
  // previous look too, with no object made since. True when a module found unused now waits for
  // the next look.
  bool FreeUnusedModules();
  // Lets go of what an idle service does not need: the modules above, and the free pages malloc
  // holds (TrimHeap).
  void ReleaseIdleMemory();
  void TrimHeap();
  bool ArmTimer(size_t index);
  // After a timer's tick: skips its ticks until it next has work of its own (a method or a check
  // due, an item to purge) or until something that may give it work happens (see NoteActivity).
  // A tick skipped would have found nothing to do, so the ticks that do work come as before.
  void DeferWhenIdle(size_t index);
  // From any thread, when something was done that may give a timer work (a worker ended a job, a
  // console's request was handled): the deferred timers tick again from their next tick on.
  // One post to the loop per deferral, however many jobs end.
  void NoteActivity();
  void ResumeTimers();
  // The pools other than the high-availability link, in their stopping order.
  template <typename Fn>
  void ForEachStoppingPool(Fn&& fn);

  // The global objects, in their order of construction.
  engine::ServiceSettings settings_;
  engine::OsKind osKind_;
  engine::ChangedLists listsChanged_;
  engine::GuardedFlag ddnsRetry_;
  engine::ServiceLog log_;
  engine::IpCache ipCache_;
  engine::MonitorEngine engine_;
  pair::PairRole pair_{engine_};
  engine::AccountUpdateLocks accountLocks_;
  engine::WorkerPool<engine::IcmpJob> icmpPool_;
  engine::WorkerPool<engine::HttpJob> httpPool_;
  engine::WorkerPool<engine::GreetingJob> ftpPool_;
  engine::WorkerPool<engine::GreetingJob> pop3Pool_;
  engine::WorkerPool<engine::GreetingJob> imapPool_;
  engine::WorkerPool<engine::GreetingJob> smtpPool_;
  engine::WorkerPool<engine::DetectionJob> detectionPool_;
  engine::WorkerPool<engine::UpdateJob> ddnsPool_;
  engine::WorkerPool<engine::ServiceTask> taskPool_;
  engine::WorkerPool<pair::HaCommand> haPool_;
  engine::WorkerPool<engine::NotificationJob> notificationPool_;
  link::ConsoleServer consoleServer_{engine_, pair_};
  // What the workers push to every console goes through here, gathered per window.
  engine::GatheringOutlet outlet_{consoleServer_};
  pair::StandbyServer standbyServer_{pair_};

  // Made once the start has released what it used.
  std::optional<QuietRelease> quietRelease_;

  const std::array<uint32_t, kTimerCount> periodsMs_;
  std::optional<service::EventLoop::Clock::time_point> lastUpkeepLook_;
  service::EventLoop* loop_ = nullptr;
  std::atomic<service::EventLoop*> activityLoop_{nullptr};  // loop_ for the other threads
  std::atomic<bool> deferred_{false};  // a timer may be deferred; the next activity resumes them
  std::array<service::EventLoop::TimerId, kTimerCount> timers_{};
};

}  // namespace velmora::program
