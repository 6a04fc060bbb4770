#include "service/program/velmora_service.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <type_traits>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry_changes.h"
#include "platform/stop/stop_signal.h"
#include "service/engine/core/ip_detect_worker.h"
#include "service/engine/core/notification_dispatcher.h"
#include "service/engine/core/service_task_worker.h"
#include "service/monitor/checks/check_workers.h"
#include "service/monitor/pair/ha_link_worker.h"

namespace velmora::program {

namespace {

// The free memory malloc must hold for an idle service to hand it back to the system.
constexpr size_t kTrimmedFreeBytes = 1024 * 1024;

// How far from now a timer's ticks fall half a second into a second of the wall clock. The
// engine's clock counts whole wall-clock seconds, read by a timer's handler a moment after its
// tick: a tick just before a second's end would read the next second whenever the handler ran a
// little later than at the item's previous run, and the item, not yet due by a second, would wait
// a whole period more. Half a second in, a handler late by less than half a second reads its
// tick's own second at every tick.
service::EventLoop::Clock::duration OffsetToMidSecond() {
  using namespace std::chrono;
  const auto intoSecond = system_clock::now().time_since_epoch() % seconds(1);
  return duration_cast<service::EventLoop::Clock::duration>((milliseconds(1500) - intoSecond) % seconds(1));
}

}  // namespace

VelmoraService::VelmoraService(engine::NowFn now, const std::array<uint32_t, kTimerCount>& periodsMs)
    : log_(settings_.GetLogFolder(), [this] { return settings_.GetLogSizeLimit(); }),
      ipCache_(settings_.GetDataFolder()),
      engine_(engine::EngineContext{settings_, log_, ipCache_, listsChanged_, ddnsRetry_, std::move(now), {}}),
      icmpPool_(checks::IcmpCheckWorkers(engine_, pair_)),
      httpPool_(checks::HttpCheckWorkers(engine_, pair_)),
      ftpPool_(checks::GreetingCheckWorkers(engine_, pair_, records::ListType::kFtp)),
      pop3Pool_(checks::GreetingCheckWorkers(engine_, pair_, records::ListType::kPop3)),
      imapPool_(checks::GreetingCheckWorkers(engine_, pair_, records::ListType::kImap)),
      smtpPool_(checks::GreetingCheckWorkers(engine_, pair_, records::ListType::kSmtp)),
      detectionPool_([this] { return std::make_unique<engine::IpDetectWorker>(engine_, [this] { NoteActivity(); }); },
                     [this](const std::string& what) { log_.Write("IP detection failed: " + what); }),
      ddnsPool_([this] { return std::make_unique<engine::DdnsUpdateWorker>(engine_, accountLocks_); },
                [this](const std::string& what) { log_.Write("DDNS update failed: " + what); }),
      taskPool_(
          [this] {
            return std::make_unique<engine::ServiceTaskWorker>(engine_, &osKind_, engine::NetworkPageFetcher());
          },
          [this](const std::string& what) { log_.Write("Service task failed: " + what); }),
      haPool_([this] { return std::make_unique<pair::HaLinkWorker>(pair_, standbyServer_, haPool_.Queue()); },
              [this](const std::string& what) { log_.Write("High availability link failed: " + what); }),
      notificationPool_([this] { return std::make_unique<engine::NotificationDispatcher>(engine_); },
                        [this](const std::string& what) { log_.Write("Notification failed: " + what); }),
      periodsMs_(periodsMs) {}

VelmoraService::~VelmoraService() {
  // Pools stop (and join) before the objects their workers use are destroyed.
  ForEachStoppingPool([](auto& pool) { pool.Stop(); });
  haPool_.Stop();
}

template <typename Fn>
void VelmoraService::ForEachStoppingPool(Fn&& fn) {
  fn(taskPool_);
  fn(ddnsPool_);
  fn(detectionPool_);
  fn(icmpPool_);
  fn(httpPool_);
  fn(ftpPool_);
  fn(pop3Pool_);
  fn(imapPool_);
  fn(smtpPool_);
  fn(notificationPool_);
}

com::HRESULT VelmoraService::Start(service::EventLoop& loop) {
  loop_ = &loop;
  activityLoop_.store(&loop);
  // Whatever a worker or a console does may give a deferred timer work. The service task pool
  // is left out: its log upkeep, version check and system report give the timers none. The
  // detection pool's worker tells of its own work: a look that finds the known address gives
  // the timers none, and an idle service with a short detection interval makes one a minute.
  ForEachStoppingPool([this](auto& pool) {
    using Pool = std::remove_reference_t<decltype(pool)>;
    if constexpr (!std::is_same_v<Pool, engine::WorkerPool<engine::ServiceTask>> &&
                  !std::is_same_v<Pool, engine::WorkerPool<engine::DetectionJob>>)
      pool.SetJobObserver([this] { NoteActivity(); });
  });
  haPool_.SetJobObserver([this] { NoteActivity(); });
  consoleServer_.SetRequestObserver([this] { NoteActivity(); });
  // Registry changes are read when they come, not at every class lookup.
  if (const int watch = registry::ChangeWatchDescriptor(); watch >= 0)
    loop.AddReadHandler(watch, registry::ReadChangeWatch);
  const auto notes = settings_.Load();
  log_.Open();
  log_.Write("Velmora has started!");
  for (const auto& note : notes) log_.Write(note);
  // Never the empty password: an installation's first password comes from its own file.
  for (const auto& note : settings_.SeedConsolePassword()) log_.Write(note);
  // A save cut short (a crash, kill -9) leaves its temporary file behind; nothing writes the
  // Data folder yet, so whatever temporary file is there is stale.
  for (const auto& name : persist::RemoveStaleTempFiles(settings_.GetDataFolder()))
    log_.Write("Removed " + name + ", left by an interrupted save");
  listsChanged_.Clear();

  engine_.RegisterQueue(engine::kPoolIcmp, &icmpPool_.Queue());
  engine_.RegisterQueue(engine::kPoolHttp, &httpPool_.Queue());
  engine_.RegisterQueue(engine::kPoolFtp, &ftpPool_.Queue());
  engine_.RegisterQueue(engine::kPoolPop3, &pop3Pool_.Queue());
  engine_.RegisterQueue(engine::kPoolImap, &imapPool_.Queue());
  engine_.RegisterQueue(engine::kPoolSmtp, &smtpPool_.Queue());
  engine_.RegisterQueue(engine::kPoolIpDetection, &detectionPool_.Queue());
  engine_.RegisterQueue(engine::kPoolDdns, &ddnsPool_.Queue());
  engine_.RegisterQueue(engine::kPoolNotification, &notificationPool_.Queue());
  engine_.RegisterQueue(engine::kPoolServiceTasks, &taskPool_.Queue());
  pair_.SetLinkQueue(&haPool_.Queue());

  // Set before any worker runs; no console is connected until the console server starts.
  engine_.SetConsoleOutlet(&outlet_);
  // The standby server may start as soon as the link worker runs; its timer is armed through this.
  pair_.SetPendingFailoverTimerSwitch([this](bool on) {
    loop_->Post([this, on] { on ? ArmPendingFailoverTimer() : DisarmPendingFailoverTimer(); });
  });
  notificationPool_.Start(1);
  haPool_.Start(1);
  taskPool_.Start(1);
  ddnsPool_.SetHelperDelay(engine::kUpdateHelperDelay);
  // A round's log lines and statuses go on as soon as its last update is done, from the thread
  // that did it, instead of waking the service's thread at the end of their gather window.
  ddnsPool_.SetDrainObserver([this] {
    log_.AppendWaiting();
    outlet_.HandOnWaiting();
  });
  ddnsPool_.Start(2);
  detectionPool_.Start(1);
  // Each check pool keeps one thread and grows while checks wait, so that a slow server holds
  // back none of the other checks of its kind. Its thread starts with its first check: a kind
  // without checks has none.
  const auto startChecks = [](auto& pool) {
    pool.Start(1, checks::kMaxConcurrentChecks, engine::kExtraThreadIdleTime, engine::PoolLaunch::kAtFirstJob);
  };
  startChecks(icmpPool_);
  startChecks(httpPool_);
  startChecks(ftpPool_);
  startChecks(pop3Pool_);
  startChecks(imapPool_);
  startChecks(smtpPool_);

  engine_.LoadAll();
  pair_.Load();
  // The plug-in classes of the items were found by creating an object of each listed class; no
  // plug-in has run yet, so the modules that no item uses go at once instead of staying loaded
  // with their libraries. The second look is safe right away: no other thread has used a module.
  FreeUnusedModules();
  ReleaseIdleMemory();
  quietRelease_.emplace(kQuietLooks, QuietRelease::Actions{com::ClassObjectsHandedOut,
                                                           [this] { return FreeUnusedModules(); }, [this] { TrimHeap(); }});

  consoleServer_.Start();

  // The pending-failover timer waits for the standby server (see ArmPendingFailoverTimer).
  for (size_t i = 0; i < kTimerCount; ++i) {
    if (i != TIMER_PENDING_FAILOVER && !ArmTimer(i)) return com::E_FAIL;
  }
  // From now on log lines and pushes to the consoles made close together are handed on together;
  // the start's own lines are on disk before the service reports that it runs.
  const engine::DelayedRunner runner = [&loop](std::chrono::milliseconds delay, std::function<void()> task) {
    return [&loop, id = loop.PostAfter(delay, std::move(task))] { loop.CancelDelayed(id); };
  };
  log_.SetRunner(runner);
  outlet_.SetRunner(runner);
  return com::S_OK;
}

bool VelmoraService::ArmTimer(size_t index) {
  if (timers_[index] != 0) return true;
  timers_[index] = loop_->SetTimer(periodsMs_[index], [this, index] { DispatchTimer(index); }, OffsetToMidSecond());
  if (timers_[index] != 0) return true;
  log_.Write("Cannot create the service's timers");
  std::fprintf(stderr, "%s: cannot create timer %zu\n", kServiceName, index + 1);
  return false;
}

void VelmoraService::ArmPendingFailoverTimer() {
  if (!loop_) return;
  ArmTimer(TIMER_PENDING_FAILOVER);
  // A running standby server keeps every timer ticking (see DeferWhenIdle).
  ResumeTimers();
}

void VelmoraService::DisarmPendingFailoverTimer() {
  if (loop_ && timers_[TIMER_PENDING_FAILOVER]) loop_->KillTimer(timers_[TIMER_PENDING_FAILOVER]);
  timers_[TIMER_PENDING_FAILOVER] = 0;
}

void VelmoraService::DispatchTimer(size_t index) {
  switch (index) {
    case TIMER_DETECTION: engine_.OnDetectionTimer(); break;
    case TIMER_SAVE:
      engine_.OnSaveTimer();
      pair_.OnSaveTimer();
      break;
    case TIMER_LIST_UPKEEP: {
      engine_.OnListUpkeepTimer();
      // The upkeep minutes since the previous look: more than one when quiet looks were skipped.
      const auto now = loop_->Now();
      const std::chrono::milliseconds period(periodsMs_[TIMER_LIST_UPKEEP]);
      const auto looks = lastUpkeepLook_ ? (now - *lastUpkeepLook_ + period / 2) / period : 1;
      lastUpkeepLook_ = now;
      if (quietRelease_) quietRelease_->Look(static_cast<int>(std::max<int64_t>(looks, 1)));
      break;
    }
    case TIMER_DAILY: engine_.OnDailyTimer(); break;
    case TIMER_CHECKS: engine_.OnCheckTimer(); break;
    case TIMER_HEARTBEAT: pair_.OnHeartbeatTimer(); break;
    case TIMER_PENDING_FAILOVER:
      if (standbyServer_.IsRunning()) pair_.OnPendingFailoverTimer();
      pair_.OnAnnouncementTimer();
      break;
    default: break;
  }
  DeferWhenIdle(index);
}

void VelmoraService::DeferWhenIdle(size_t index) {
  if (!loop_ || !timers_[index]) return;
  // A pair's link, heartbeats and announcements keep their own schedule: nothing is deferred.
  if (pair_.Mode() != pair::HA_MODE_STANDALONE || standbyServer_.IsRunning()) return;
  // Raised before the tests below: whatever is done from here on resumes the timer, even when
  // the tests missed it.
  deferred_.store(true);
  std::optional<int64_t> due;  // the engine's seconds; none: until resumed
  switch (index) {
    case TIMER_DETECTION: due = engine_.NextDetectionDue(); break;
    case TIMER_CHECKS: due = engine_.NextCheckDue(); break;
    case TIMER_LIST_UPKEEP:
      if (!quietRelease_) return;
      if (!quietRelease_->Released()) {
        // Between the look that noted the unused modules and the release, a look only counts
        // the quiet minute: those looks are skipped (whatever is done meanwhile resumes the
        // timer, and its look starts the spell again). Purges are due within a minute anyway.
        const int left = quietRelease_->LooksLeft();
        if (quietRelease_->QuietLooks() < 1 || left < 2 || engine_.NextPurgeDue()) return;
        const std::chrono::milliseconds period(periodsMs_[TIMER_LIST_UPKEEP]);
        loop_->DeferTimer(timers_[index], loop_->Now() + period * left - period / 2);
        return;
      }
      due = engine_.NextPurgeDue();
      break;
    case TIMER_SAVE:
      if (engine_.HasUnsavedChanges() || pair_.HasUnsavedChanges() || log_.TrimPending()) return;
      break;
    case TIMER_HEARTBEAT: break;  // a standalone service sends none
    default: return;              // the daily timer keeps its ticks
  }
  auto until = service::EventLoop::Clock::time_point::max();
  if (due) {
    // The engine counts whole seconds, so its second `*due` begins up to a second before the
    // loop's now plus the wait: the deferral ends a second early. The tick at which the work
    // comes due is then never skipped (which would make it a whole period late); at worst a
    // tick within that second finds nothing and defers again. The loop's clock is read first,
    // so that it is never ahead of the engine's.
    const auto loopNow = loop_->Now();
    const int64_t wait = *due - engine_.Context().now();
    if (wait <= 0) return;
    until = loopNow + std::min<std::chrono::seconds>(std::chrono::seconds(wait), kLongestDeferral) -
            std::chrono::seconds(1);
  }
  loop_->DeferTimer(timers_[index], until);
}

void VelmoraService::NoteActivity() {
  if (!deferred_.load() || !deferred_.exchange(false)) return;
  if (service::EventLoop* loop = activityLoop_.load()) loop->Post([this] { ResumeTimers(); });
}

void VelmoraService::ResumeTimers() {
  if (!loop_) return;
  for (const auto id : timers_) {
    if (id) loop_->ResumeTimer(id);
  }
}

std::vector<com::Guid> VelmoraService::ClassesInUse() {
  std::set<com::Guid> classes;
  const auto add = [&classes](const auto& list) {
    // Items of one provider mostly follow each other: a class is looked for in the set only when
    // it differs from the item before.
    const com::Guid* last = nullptr;
    for (const auto& entry : list.Entries()) {
      if (entry.deleted || (last && *last == entry.clsid)) continue;
      classes.insert(entry.clsid);
      last = &entry.clsid;
    }
  };
  engine::ScopedLock lock(engine_.Lock());
  add(engine_.Methods());
  add(engine_.Accounts());
  add(engine_.Notifiers());
  return {classes.begin(), classes.end()};
}

bool VelmoraService::FreeUnusedModules() {
  size_t waiting = 0;
  com::FreeUnusedModules(ClassesInUse(), &waiting);
  return waiting > 0;
}

void VelmoraService::ReleaseIdleMemory() {
  FreeUnusedModules();
  TrimHeap();
}

void VelmoraService::TrimHeap() {
  // Pages that malloc holds free (a load's buffers, a large round's answers, a module's data) go
  // back. Trimming walks every thread's arena, and every page it gives back that the next round
  // uses again costs a page fault then: what a small round leaves free is cheaper to keep.
  if (::mallinfo2().fordblks >= kTrimmedFreeBytes) ::malloc_trim(0);
}

void VelmoraService::Shutdown() {
  // First: every wait of a probe, an exchange or a script's program ends at once, so the pools
  // below end within moments whatever they were doing.
  stop::RaiseStop();
  // From here on nothing waits for the loop: every line is on disk before the process ends.
  log_.SetRunner(nullptr);
  outlet_.SetRunner(nullptr);
  pair_.SetPendingFailoverTimerSwitch(nullptr);
  activityLoop_.store(nullptr);
  if (loop_) {
    for (size_t i : {TIMER_DETECTION, TIMER_SAVE, TIMER_LIST_UPKEEP, TIMER_DAILY, TIMER_CHECKS,
                     TIMER_PENDING_FAILOVER, TIMER_HEARTBEAT}) {
      if (timers_[i]) loop_->KillTimer(timers_[i]);
      timers_[i] = 0;
    }
    loop_ = nullptr;  // a timer switch still posted finds nothing to arm
  }
  // The console server's stop waits for every session to end, so no console's change is left
  // half made.
  consoleServer_.Stop();

  // The lists and records are saved before any pool is joined: whatever a pool still does, every
  // change acknowledged to a console is on disk, and so is every status stored since the last
  // save tick. A list that did not change is on disk as it stands.
  ForEachStoppingPool([](auto& pool) { pool.RequestStop(); });
  pair_.Stop();
  engine_.SaveChangedLists();
  ForEachStoppingPool([](auto& pool) { pool.Stop(); });

  // The link thread runs what was queued before it ends (the disconnect above among them).
  haPool_.Stop();

  engine_.SaveSettings();  // a failure is logged with why
  log_.Write("Velmora has shutdown!");
}

}  // namespace velmora::program
