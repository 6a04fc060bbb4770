/*
 * Runs one detection job: a reset drops the method's plug-in object, and a run asks the plug-in
 * for an address. onWork is called unless the run found the cached address and no new class object
 * was handed out. A new address updates the IP cache, queues the method's accounts and posts an
 * event, each through engine calls that take the engine lock themselves.
 */
#include "service/engine/core/ip_detect_worker.h"

#include "platform/com/activation.h"
#include "protocol/records/item_notices.h"
#include "plugins/common/dotted_quad.h"
#include "plugins/common/event_table.h"
#include "protocol/wire/message_codes.h"

namespace velmora::engine {

void IpDetectWorker::Handle(DetectionJob& job) {
  bool unchanged = false;
  if (job.jobKind == JOB_RESET) {
    plugins_.Reset(job.clsid);
  } else {
    // If the count of handed-out class objects changes during the run, that counts as work even
    // when the address was the known one.
    const uint64_t objectsBefore = com::ClassObjectsHandedOut();
    try {
      unchanged = Run(job) && com::ClassObjectsHandedOut() == objectsBefore;
    } catch (...) {
      // Something went wrong around a plug-in call: start with a fresh object next time.
      plugins_.Drop(job.clsid);
      if (onWork_) onWork_();
      throw;
    }
  }
  if (!unchanged && onWork_) onWork_();
}

bool IpDetectWorker::Run(DetectionJob& job) {
  if (job.jobKind != JOB_RUN || !job.record) return false;
  EngineContext& ctx = engine_.Context();
  plugins::IIPSource* source = plugins_.Get(job, ctx.settings.GetProxy());
  if (!source) return false;

  const auto& method = *job.record;
  const std::string name = method.GetName().value_or("");
  const uint32_t methodId = method.GetProviderId();

  com::BSTR address;
  // An address counts only when the call succeeds and returns a dotted quad; anything else is
  // shown as Error and raises the failure event.
  const bool found = com::SUCCEEDED(source->DoEntryPoint(&address)) && plugins::IsDottedQuad(address);
  const std::string shown = found ? address : "Error";

  bool unchanged = false;
  if (found) {
    unchanged = ctx.ipCache.Lookup(methodId) == address;
    if (!unchanged) {
      ctx.ipCache.Set(methodId, address);
      engine_.QueueUpdatesForMethod(methodId);
      engine_.PostEvent(plugins::EVG_IP_DETECTION, plugins::EVT_NEW_IP_DETECTED, NotifyDetail{name, address});
      ctx.log.Write(name + "\tIP: " + address);
    }
  } else {
    engine_.PostEvent(plugins::EVG_IP_DETECTION, plugins::EVT_IP_DETECTION_FAILED, NotifyDetail{name, ""});
    ctx.log.Write(name + "\tIP: Error");
  }

  if (ConsoleOutlet* outlet = engine_.Outlet(); outlet && outlet->HasClients()) {
    outlet->SendToAll(wire::MSG_KIND_DATA, wire::MSG_LAST_IP, records::WriteLastAddressNotice({methodId, shown}));
  }
  return unchanged;
}

}  // namespace velmora::engine
