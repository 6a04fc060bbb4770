// The Velmora service program: runs in the foreground until it is asked to stop.
#include "platform/service/service_host.h"

int main() {
  using namespace velmora::service;
  ServiceHost::BlockControlSignals();
  EventLoop loop;
  ServiceHost host("Velmora");
  return host.Run(loop, {});
}
