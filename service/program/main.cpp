// The Velmora service program: runs in the foreground as the service until it is asked to stop.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/arguments/program_arguments.h"
#include "platform/service/service_host.h"
#include "service/program/velmora_service.h"

namespace {

constexpr velmora::arguments::ProgramUsage kUsage{
    "velmora", "",
    "Runs the Velmora service in the foreground until it is asked to stop (SIGTERM or SIGINT). The\n"
    "machine root is VELMORA_ROOT (default /)."};

constexpr int kMallocArenas = 1;

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  // Before anything else: a request for help never starts the service.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto done = arguments::AnswerHelpOrVersion(kUsage, args, std::cout)) return *done;
  if (!args.empty()) return arguments::RefuseArgument(kUsage, args.front(), std::cerr);
  // One malloc arena for every thread: the workers sleep most of the time, and an arena per
  // thread would keep each thread's freed memory resident apart from the others'.
  ::mallopt(M_ARENA_MAX, kMallocArenas);
  // Before any thread starts, so that only the service thread receives the stop request.
  service::ServiceHost::BlockControlSignals();
  // The loop outlives the service: its workers and its log and console gatherers reach the loop
  // until the service is gone, also when the loop ends without a stop request.
  service::EventLoop loop;
  program::VelmoraService velmora;
  service::ServiceHost host(program::kServiceName);
  return host.Run(loop, {[&](service::EventLoop& l) { return velmora.Start(l); },
                         [&] { velmora.Shutdown(); }});
}
