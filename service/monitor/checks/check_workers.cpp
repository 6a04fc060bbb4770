/*
 * Builds the worker factories of the six check pools: ICMP, HTTP and the four greeting lists each
 * get a CheckWorker whose probe calls the kind's prober with the check's own settings. Each pool's
 * factory owns one RunningChecks that every worker it makes shares. Each call of the factory makes
 * a fresh prober, so each worker has one of its own.
 */
#include "service/monitor/checks/check_workers.h"

#include <algorithm>

#include "service/monitor/checks/check_worker.h"
#include "service/monitor/probes/greeting_probe.h"
#include "service/monitor/probes/http_link_tester.h"
#include "service/monitor/probes/icmp_pinger.h"

namespace velmora::checks {

using records::ListType;

namespace {

// Caps a stored time-out at kMaxProbeTimeoutSeconds for this run only. A stored 0xFFFFFFFF gives
// 60 and a stored 5 stays 5; the record is not touched.
template <typename Time>
Time CappedTimeout(Time stored) {
  return static_cast<Time>(std::min<uint32_t>(stored, kMaxProbeTimeoutSeconds));
}

// A factory of workers of one kind sharing one RunningChecks; `makeProbe` gives each worker (each
// thread) a probe of its own.
template <typename Record, typename MakeProbe>
typename engine::WorkerPool<engine::ItemEntry<Record>>::WorkerFactory Workers(engine::MonitorEngine& engine,
                                                                               pair::PairRole& pair, ListType list,
                                                                               MakeProbe makeProbe) {
  // Made once per factory, not once per worker, so all workers of the pool see the same running
  // checks.
  auto running = std::make_shared<RunningChecks<engine::ItemEntry<Record>>>();
  // engine and pair are captured by reference, so they must outlive every worker the pool makes.
  return [&engine, &pair, list, makeProbe, running] {
    return std::make_unique<CheckWorker<Record>>(engine, pair, list, makeProbe(), running);
  };
}

}  // namespace

engine::WorkerPool<engine::IcmpJob>::WorkerFactory IcmpCheckWorkers(engine::MonitorEngine& engine,
                                                                    pair::PairRole& pair) {
  return Workers<engine::IcmpCheck>(engine, pair, ListType::kIcmp, [] {
    return [pinger = std::make_shared<probes::IcmpPinger>()](const engine::IcmpCheck& check,
                                                             const std::string& host) {
      return pinger->Ping(host, check.GetTtl(), CappedTimeout(check.GetTimeout()));
    };
  });
}

engine::WorkerPool<engine::HttpJob>::WorkerFactory HttpCheckWorkers(engine::MonitorEngine& engine,
                                                                    pair::PairRole& pair) {
  return Workers<engine::HttpCheck>(engine, pair, ListType::kHttp, [&engine] {
    auto client = std::make_shared<http::NetworkClient>();
    // The probe captures client, which keeps it alive as long as the tester built over it. The
    // proxy comes from the engine's settings through a callable rather than a copied value.
    auto tester =
        std::make_shared<probes::HttpLinkTester>(*client, [&engine] { return engine.Context().settings.GetProxy(); });
    return [client, tester](const engine::HttpCheck& check, const std::string& url) {
      const auto mode = static_cast<int32_t>(check.GetAuthMode());
      // With no authentication, any stored user and password are ignored.
      if (check.GetAuthMode() == records::kHttpAuthNone) return tester->Test(url, mode, {}, {});
      // An unset user or password counts as empty.
      return tester->Test(url, mode, check.CopyUser().value_or(""), check.CopyPassword().value_or(""));
    };
  });
}

engine::WorkerPool<engine::GreetingJob>::WorkerFactory GreetingCheckWorkers(engine::MonitorEngine& engine,
                                                                            pair::PairRole& pair, ListType list) {
  return Workers<engine::GreetingCheck>(engine, pair, list, [list] {
    // Each worker gets its own probe for this list's kind.
    return [probe = probes::GreetingProbe::ForList(list)](const engine::GreetingCheck& check,
                                                          const std::string& host) {
      return probe.Probe(host, check.GetPort(), CappedTimeout(check.GetTimeout()));
    };
  });
}

}  // namespace velmora::checks
