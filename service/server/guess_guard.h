#pragma once
// Slows guessing down per source address, for the console password and the standby link key. A
// refused try puts its address under back-off, a delay that doubles with every refusal (from
// kFirstRetryDelay up to kMaxRetryDelay). Each later try from that address waits out the delay
// from its own arrival before it is checked; the tries do not wait for one another, so the
// back-off slows each guesser (a guesser that waits for its answer gets one try per delay) and
// never the address as a whole: the right password from an address that guessers share is
// checked within one delay of its arrival, however many guessers wait beside it. The caller
// holds a waiting try outside its waiting pool (see tcp_server_base.h), and bounds how many wait.
//
// A try that gets in does not wipe the address's refusals, since the guesser may share the
// address; they are forgotten after kRetryMemory without a refusal. An address without refusals
// is not held back. Refusals are counted in the log as address_log.h says for failures, every
// address named within a period of its first: Refused gives the lines due at once, and the lines
// it holds back are the server's to write when they fall due (HeldLines). Thread-safe.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/server/address_log.h"
#include "service/server/held_lines.h"

namespace velmora::server {

inline constexpr std::chrono::milliseconds kFirstRetryDelay{250};
inline constexpr std::chrono::milliseconds kMaxRetryDelay{4000};
// An address without a refusal for this long starts again without delay.
inline constexpr std::chrono::minutes kRetryMemory{15};

class GuessGuard : public HeldLines {
 public:
  // `refusals` names what is refused in the log lines ("failed console login(s)"): each line is
  // "<count> <refusals> from <source> since the last report".
  explicit GuessGuard(std::string refusals) : refusals_(std::move(refusals)) {}

  // Whether a try from `address` may be checked at `now`. `turn` belongs to the try: empty until
  // the try has had to wait; when it must wait, Admit sets `turn` to the time from which to
  // offer it again (its arrival and the address's delay) and returns false.
  bool Admit(const std::string& address, Clock::time_point now, std::optional<Clock::time_point>& turn);
  // A refused try: the log lines to write now.
  std::vector<std::string> Refused(const std::string& address, Clock::time_point now);
  std::optional<Clock::time_point> NextDue() override;
  std::vector<std::string> TakeDue(Clock::time_point now, bool all) override;

  // The delay after `refusals` refusals in a row.
  static std::chrono::milliseconds DelayAfter(uint32_t refusals);

 private:
  struct Source {
    uint32_t refusals = 0;
    Clock::time_point last;  // of the last refusal
  };
  void MakeRoom(Clock::time_point now);
  std::vector<std::string> Lines(const std::vector<AddressLog::Report>& reports) const;

  const std::string refusals_;
  std::mutex mutex_;
  std::map<std::string, Source> sources_;
  AddressLog log_{kFailureLogLimits};
};

}  // namespace velmora::server
