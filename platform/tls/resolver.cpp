/*
 * Turns a host and port into IPv4 and IPv6 socket addresses within a deadline. A numeric host is
 * converted straight away. A name goes to glibc's asynchronous getaddrinfo_a. The wait runs in
 * short slices, checking the stop signal between them and ending at the deadline. A lookup still
 * running when the wait gives up cannot be freed while the resolver may write to it. It is parked
 * in a shared list and freed by a later call once finished.
 */
#include "platform/tls/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/stop/stop_signal.h"

namespace velmora::tls {

namespace {

using Clock = std::chrono::steady_clock;

// The resolver's wait cannot poll the stop signal's descriptor, so it waits in slices this long
// and tests the signal between them.
constexpr std::chrono::milliseconds kStopTestInterval{100};

// Everything an asynchronous lookup refers to while the resolver works on it.
struct Lookup {
  // The request points into name, service and hints, so they must live exactly as long as the
  // request does.
  std::string name;
  std::string service;
  addrinfo hints{};
  gaicb request{};
  ~Lookup() {
    if (request.ar_result) ::freeaddrinfo(request.ar_result);
  }
};

// Lookups that ran past their deadline. The resolver may still write into them, so they are kept
// until it has finished and freed on a later call.
std::mutex abandonedMutex;
// Shared by every caller, so all access holds abandonedMutex.
std::vector<std::unique_ptr<Lookup>> abandoned;

void Abandon(std::unique_ptr<Lookup> lookup) {
  gaicb* request = &lookup->request;
  // If cancelling worked or the lookup already ended, nothing writes to it any more. It is freed
  // when `lookup` goes out of scope here.
  if (::gai_cancel(request) == EAI_CANCELED || ::gai_error(request) != EAI_INPROGRESS) return;
  std::lock_guard lock(abandonedMutex);
  abandoned.push_back(std::move(lookup));
}

void ReclaimFinished() {
  std::lock_guard lock(abandonedMutex);
  std::erase_if(abandoned, [](const std::unique_ptr<Lookup>& l) {
    // Only finished lookups are dropped; their destructor frees any result list.
    return ::gai_error(&l->request) != EAI_INPROGRESS;
  });
}

void Collect(const addrinfo* list, ResolveResult& result) {
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    // Skips an entry that would not fit the storage rather than copying past it.
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, ai->ai_addr, ai->ai_addrlen);
    address.length = ai->ai_addrlen;
    address.family = ai->ai_family;
    result.addresses.push_back(address);
  }
}

void Fail(ResolveResult& result, int error, const std::string& host) {
  // A failure never leaves partial addresses behind.
  result.addresses.clear();
  result.error = error;
  result.errorText = "cannot resolve " + host + ": " +
                     (error == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(error));
}

}  // namespace

std::string SocketAddress::ToString() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
  }
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
  ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
  return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
}

ResolveResult Resolve(const std::string& host, uint16_t port, Clock::time_point deadline) {
  ResolveResult result;
  // An embedded NUL would cut the name short at c_str, so it is refused like an empty name.
  if (host.empty() || host.find('\0') != std::string::npos) {
    Fail(result, EAI_NONAME, "an empty host name");
    return result;
  }
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is always the decimal port, so no service lookup is needed.
  hints.ai_flags = AI_NUMERICSERV;

  // A numeric address needs no resolver and cannot block.
  addrinfo numericHints = hints;
  numericHints.ai_flags |= AI_NUMERICHOST;
  addrinfo* numeric = nullptr;
  if (::getaddrinfo(host.c_str(), service.c_str(), &numericHints, &numeric) == 0) {
    Collect(numeric, result);
    ::freeaddrinfo(numeric);
    // A numeric host that yields no usable address returns an empty result without an error.
    return result;
  }

  // Frees earlier abandoned lookups before adding to the resolver's work.
  ReclaimFinished();
  auto lookup = std::make_unique<Lookup>();
  lookup->name = host;
  lookup->service = service;
  lookup->hints = hints;

  // The Lookup lives on the heap, so these pointers stay valid while the unique_ptr moves.
  lookup->request.ar_name = lookup->name.c_str();
  lookup->request.ar_service = lookup->service.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* list[1] = {&lookup->request};
  // GAI_NOWAIT returns at once; completion is then followed through gai_error.
  if (const int rc = ::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr); rc != 0) {
    Fail(result, rc, host);
    return result;
  }
  for (;;) {
    const int state = ::gai_error(&lookup->request);
    if (state != EAI_INPROGRESS) {
      if (state != 0) {
        Fail(result, state, host);
      } else {
        Collect(lookup->request.ar_result, result);
        // A successful lookup with no IPv4 or IPv6 entry counts as having no data.
        if (result.addresses.empty()) Fail(result, EAI_NODATA, host);
      }
      return result;
    }
    if (stop::StopRaised()) {
      Abandon(std::move(lookup));
      result.stopped = true;
      result.error = EAI_CANCELED;
      result.errorText = "cannot resolve " + host + ": the service is stopping";
      return result;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    // Waits the shorter of the time left and the slice, e.g. 250 ms left gives 100 ms, and 40 ms
    // left gives 40 ms.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::min<Clock::duration>(deadline - now, kStopTestInterval));
    // Splits the nanoseconds: 100 ms becomes 0 s and 100000000 ns.
    timespec wait{static_cast<time_t>(left.count() / 1000000000),
                  static_cast<long>(left.count() % 1000000000)};
    const gaicb* const waitList[1] = {&lookup->request};
    ::gai_suspend(waitList, 1, &wait);  // returns early on completion or a signal
  }
  // The lookup may still be running, so it is handed to Abandon rather than freed here.
  Abandon(std::move(lookup));
  result.timedOut = true;
  result.error = EAI_AGAIN;
  result.errorText = "cannot resolve " + host + ": timed out";
  return result;
}

}  // namespace velmora::tls
