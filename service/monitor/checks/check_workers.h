#pragma once
// The workers of the six check pools, each with the probe of its kind. A pool probes up to
// kMaxConcurrentChecks checks at once (one thread each; see WorkerPool), so one slow or silent
// server holds back only its own checks; the workers a pool's factory makes share the pool's
// RunningChecks, so no check is probed twice at once.

#include <cstdint>

#include "service/engine/core/jobs.h"
#include "service/engine/pools/worker_pool.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::checks {

// Checks of one kind probed at the same time, at most.
inline constexpr int kMaxConcurrentChecks = 16;
// A stored time-out is cut to this many seconds when the check runs (the record keeps its value).
inline constexpr uint32_t kMaxProbeTimeoutSeconds = 60;

engine::WorkerPool<engine::IcmpJob>::WorkerFactory IcmpCheckWorkers(engine::MonitorEngine& engine,
                                                                    pair::PairRole& pair);
engine::WorkerPool<engine::HttpJob>::WorkerFactory HttpCheckWorkers(engine::MonitorEngine& engine,
                                                                    pair::PairRole& pair);
// The workers of a greeting list (FTP, POP3, IMAP or SMTP).
engine::WorkerPool<engine::GreetingJob>::WorkerFactory GreetingCheckWorkers(engine::MonitorEngine& engine,
                                                                            pair::PairRole& pair,
                                                                            records::ListType list);

}  // namespace velmora::checks
