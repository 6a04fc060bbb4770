#pragma once
// Slows guessing down per source address, for the console password and the standby link key. A
// refused try puts its address under back-off, a delay that doubles with every refusal (from
// kFirstRetryDelay up to kMaxRetryDelay). The tries from an address under back-off are checked in
// turns, one delay apart: the tries that waited for a turn are checked together at it, at most
// kTriesPerTurn of them, and a try that arrives after a turn has opened waits for the next. The
// wait is the next try's: a refused connection is answered and closed at once, and the caller
// holds the next one back until its turn.
//
// So guessing from one address gets no more than kTriesPerTurn tries per delay however many
// connections it opens, and the right password from the same address still gets in at the next
// turn, within one delay, while fewer than kTriesPerTurn guesses wait beside it. A try that gets
// in does not wipe the address's refusals, since the guesser may share the address; they are
// forgotten after kRetryMemory without a refusal. An address without refusals is not held back.
// Refusals are counted in the log as address_log.h says. Thread-safe.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "service/server/address_log.h"

namespace velmora::server {

inline constexpr std::chrono::milliseconds kFirstRetryDelay{250};
inline constexpr std::chrono::milliseconds kMaxRetryDelay{4000};
// An address without a refusal for this long starts again without delay.
inline constexpr std::chrono::minutes kRetryMemory{15};
// Tries of one address checked at one turn, at most: room for a real client beside a few
// guessers on its address, and the most a guesser gets per delay.
inline constexpr size_t kTriesPerTurn = 8;

class GuessGuard {
 public:
  using Clock = LogThrottle::Clock;

  // Whether a try from `address` may be checked at `now`. `turn` belongs to the try: empty until
  // the try has had to wait; when it must wait, Admit sets `turn` to the time from which to
  // offer it again and returns false.
  bool Admit(const std::string& address, Clock::time_point now, std::optional<Clock::time_point>& turn);
  // A refused try: the log line to write now, if one is due.
  std::optional<AddressLog::Report> Refused(const std::string& address, Clock::time_point now);

  // The delay after `refusals` refusals in a row.
  static std::chrono::milliseconds DelayAfter(uint32_t refusals);

 private:
  struct Source {
    uint32_t refusals = 0;
    Clock::time_point last;                   // of the last refusal
    Clock::time_point nextTurn;               // when the next turn opens
    std::optional<Clock::time_point> turn;    // the turn opened last, by the time it was due
    std::optional<Clock::time_point> opened;  // when it opened
    size_t admitted = 0;                      // tries checked at that turn
  };
  void MakeRoom(Clock::time_point now);

  std::mutex mutex_;
  std::map<std::string, Source> sources_;
  AddressLog log_;
};

}  // namespace velmora::server
