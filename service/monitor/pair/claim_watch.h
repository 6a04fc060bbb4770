#pragma once
// The active's ear on its production interface while it holds the production address there: a
// thread of its own reads the ARP packets the interface hears and hands each to a handler (the
// pair's rule on another machine claiming the production address), and calls a timer handler
// whenever that asked for it (the probes of a check, a defence held back). The thread does
// nothing else, so a claim is acted on at once even while the link thread waits on a connect. It
// ends with the object.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/netif/arp_watch.h"
#include "platform/service/wake_event.h"

namespace velmora::pair {

class ClaimWatch {
 public:
  using Handler = std::function<void(const netif::HeardArp&)>;
  // Called after every packet handled, on a wake and when due; how long until it is due again,
  // nothing when it is not.
  using Timer = std::function<std::optional<std::chrono::milliseconds>()>;

  ClaimWatch(uint32_t index, std::unique_ptr<netif::ArpWatch> watch, Handler handler, Timer timer);
  // Stops the thread and waits for it; never call it from the handler.
  ~ClaimWatch();
  ClaimWatch(const ClaimWatch&) = delete;
  ClaimWatch& operator=(const ClaimWatch&) = delete;

  // The interface listened to.
  uint32_t Index() const { return index_; }
  // Has the timer handler called now (something that changed elsewhere may make it due).
  void Wake() { wake_.Signal(); }

 private:
  void Run();

  const uint32_t index_;
  std::unique_ptr<netif::ArpWatch> watch_;
  Handler handler_;
  Timer timer_;
  service::WakeEvent stop_;
  service::WakeEvent wake_;
  std::thread thread_;
};

}  // namespace velmora::pair
