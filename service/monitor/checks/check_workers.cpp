#include "service/monitor/checks/check_workers.h"

#include "service/monitor/checks/check_worker.h"
#include "service/monitor/probes/greeting_probe.h"
#include "service/monitor/probes/http_link_tester.h"
#include "service/monitor/probes/icmp_pinger.h"

namespace velmora::checks {

using records::ListType;

std::unique_ptr<engine::JobWorker<engine::IcmpJob>> MakeIcmpCheckWorker(engine::MonitorEngine& engine) {
  auto pinger = std::make_shared<probes::IcmpPinger>();
  return std::make_unique<CheckWorker<records::IcmpCheck>>(
      engine, ListType::kIcmp, [pinger](const records::IcmpCheck& check, const std::string& host) {
        return pinger->Ping(host, check.GetTtl(), check.GetTimeout());
      });
}

std::unique_ptr<engine::JobWorker<engine::HttpJob>> MakeHttpCheckWorker(engine::MonitorEngine& engine) {
  auto client = std::make_shared<http::NetworkClient>();
  auto tester = std::make_shared<probes::HttpLinkTester>(*client, [&engine] { return engine.Context().settings.GetProxy(); });
  return std::make_unique<CheckWorker<records::HttpCheck>>(
      engine, ListType::kHttp, [client, tester](const records::HttpCheck& check, const std::string& url) {
        const auto mode = static_cast<int32_t>(check.GetAuthMode());
        if (check.GetAuthMode() == records::kHttpAuthNone) return tester->Test(url, mode, {}, {});
        // An unset user or password counts as empty.
        return tester->Test(url, mode, check.CopyUser().value_or(""), check.CopyPassword().value_or(""));
      });
}

std::unique_ptr<engine::JobWorker<engine::GreetingJob>> MakeGreetingCheckWorker(engine::MonitorEngine& engine,
                                                                               ListType list) {
  const probes::GreetingProbe probe = probes::GreetingProbe::ForList(list);
  return std::make_unique<CheckWorker<records::GreetingCheck>>(
      engine, list, [probe](const records::GreetingCheck& check, const std::string& host) {
        return probe.Probe(host, check.GetPort(), check.GetTimeout());
      });
}

}  // namespace velmora::checks
