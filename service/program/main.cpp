// The Velmora service program: runs in the foreground as the service until it is asked to stop.
#include "platform/service/service_host.h"
#include "service/program/velmora_service.h"

int main() {
  using namespace velmora;
  // Before any thread starts, so that only the service thread receives the stop request.
  service::ServiceHost::BlockControlSignals();
  engine::VelmoraService velmora;
  service::EventLoop loop;
  service::ServiceHost host(engine::kServiceName);
  return host.Run(loop, {[&](service::EventLoop& l) { return velmora.Start(l); },
                         [&] { velmora.Shutdown(); }});
}
