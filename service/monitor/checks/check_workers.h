#pragma once
// The workers of the six check pools, each with the probe of its kind.

#include <memory>

#include "service/engine/core/jobs.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::checks {

std::unique_ptr<engine::JobWorker<engine::IcmpJob>> MakeIcmpCheckWorker(engine::MonitorEngine& engine);
std::unique_ptr<engine::JobWorker<engine::HttpJob>> MakeHttpCheckWorker(engine::MonitorEngine& engine);
// The worker of a greeting list (FTP, POP3, IMAP or SMTP).
std::unique_ptr<engine::JobWorker<engine::GreetingJob>> MakeGreetingCheckWorker(engine::MonitorEngine& engine,
                                                                               records::ListType list);

}  // namespace velmora::checks
