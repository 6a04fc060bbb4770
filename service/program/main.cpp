// The Velmora service program: runs in the foreground as the service until it is asked to stop.
#include <malloc.h>

#include "platform/service/service_host.h"
#include "service/program/velmora_service.h"

namespace {

constexpr int kMallocArenas = 1;

}  // namespace

int main() {
  using namespace velmora;
  // One malloc arena for every thread: the workers sleep most of the time, and an arena per
  // thread would keep each thread's freed memory resident apart from the others'.
  ::mallopt(M_ARENA_MAX, kMallocArenas);
  // Before any thread starts, so that only the service thread receives the stop request.
  service::ServiceHost::BlockControlSignals();
  engine::VelmoraService velmora;
  service::EventLoop loop;
  service::ServiceHost host(engine::kServiceName);
  return host.Run(loop, {[&](service::EventLoop& l) { return velmora.Start(l); },
                         [&] { velmora.Shutdown(); }});
}
