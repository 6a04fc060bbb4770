/*
 * Turns a stream of per-address events into a bounded set of log lines. Count sends each event
 * down one of three paths: held for a named address's next periodic line (held_, keyed by due
 * time), reported at once as a new named line, or folded into the shared others' count (others_,
 * otherAddresses_, listable_). TakeDueInto is the one place where held and others' lines are
 * released, and Count and TakeDue both go through it. NextDue tells the owner when to call next.
 * Both paths spend the same per-period naming budget, namedInPeriod_, which StartPeriodIfOver
 * resets.
 */
#include "service/server/address_log.h"

#include <numeric>
#include <utility>

namespace velmora::server {

std::vector<AddressLog::Report> AddressLog::Count(const std::string& address, Clock::time_point now,
                                                  const std::string& detail) {
  // The period is renewed before anything spends the naming budget, so the first event after a
  // period ends may be named again.
  StartPeriodIfOver(now);
  std::optional<Report> own;
  const auto found = known_.find(address);
  Known* known = found == known_.end() ? nullptr : &found->second;
  // With failure limits every address is remembered, so that its first-seen time can order the
  // others' list; with drop limits only addresses that get a line of their own are.
  if (!known && limits_.listedOthers > 0) known = &Remember(address, now);
  if (known) known->last = now;
  if (known && known->named && limits_.ownRepeatLines) {
    // Named: its events wait for its own next line, a period after its last.
    if (known->pending++ == 0) held_.emplace(*known->named + kLogPeriod, address);
    known->detail = detail;
  } else if ((!known || !NamedLately(*known, now)) && MayName()) {
    if (!known) known = &Remember(address, now);
    known->named = now;
    ++namedInPeriod_;
    own = Report{1, address, detail};
  } else {
    CountWithOthers(address, 1, detail, now);
  }
  // Held lines that came due go out before this event's own line, so the lines stay in time order.
  std::vector<Report> lines;
  TakeDueInto(lines, now, false);
  if (own) lines.push_back(std::move(*own));
  return lines;
}

std::optional<AddressLog::Clock::time_point> AddressLog::NextDue() const {
  std::optional<Clock::time_point> due = others_.DueAt();
  // held_ is ordered by due time, so its first entry is the soonest held line.
  if (!held_.empty() && (!due || held_.begin()->first < *due)) due = held_.begin()->first;
  return due;
}

std::vector<AddressLog::Report> AddressLog::TakeDue(Clock::time_point now, bool all) {
  std::vector<Report> lines;
  TakeDueInto(lines, now, all);
  return lines;
}

void AddressLog::StartPeriodIfOver(Clock::time_point now) {
  if (!periodStart_ || now - *periodStart_ >= kLogPeriod) {
    periodStart_ = now;
    namedInPeriod_ = 0;
  }
}

bool AddressLog::NamedLately(const Known& known, Clock::time_point now) const {
  return known.named && now - *known.named < kRenameAfter;
}

AddressLog::Known& AddressLog::Remember(const std::string& address, Clock::time_point now) {
  // Each eviction finds the quietest address by a linear scan over the full map.
  while (known_.size() >= kMaxRememberedAddresses) {
    const auto quietest = std::min_element(known_.begin(), known_.end(),
                                           [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    Known& gone = quietest->second;
    if (gone.pending > 0) {
      // Its held events go into the others' line rather than with it.
      const auto range = held_.equal_range(*gone.named + kLogPeriod);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == quietest->first) {
          held_.erase(it);
          break;
        }
      }
      CountWithOthers(quietest->first, std::exchange(gone.pending, 0), gone.detail, now);
    }
    known_.erase(quietest);
  }
  return known_.emplace(address, Known{now, now, std::nullopt, 0, {}}).first->second;
}

void AddressLog::CountWithOthers(const std::string& address, uint64_t events, const std::string& detail,
                                 Clock::time_point now) {
  others_.Add(events);
  othersDetail_ = detail;
  // An address counts once per others' line, however many events it adds; past
  // kMaxRememberedAddresses distinct addresses the line only says "more than".
  if (otherAddresses_.contains(address)) return;
  if (otherAddresses_.size() >= kMaxRememberedAddresses) {
    moreOthers_ = true;
    return;
  }
  otherAddresses_.insert(address);
  if (limits_.listedOthers == 0) return;
  const auto found = known_.find(address);
  if (found == known_.end()) {
    // An address that is not remembered is listed as first seen now and as not named lately.
    listable_.push_back(Other{address, now, false});
  } else {
    listable_.push_back(Other{address, found->second.firstSeen, NamedLately(found->second, now)});
  }
}

void AddressLog::TakeDueInto(std::vector<Report>& lines, Clock::time_point now, bool all) {
  StartPeriodIfOver(now);
  while (!held_.empty() && (all || held_.begin()->first <= now)) {
    const std::string address = std::move(held_.begin()->second);
    held_.erase(held_.begin());
    Known& known = known_.at(address);
    const uint64_t events = std::exchange(known.pending, 0);
    // When the period's named lines are used up, its events join the others'.
    if (!MayName()) {
      CountWithOthers(address, events, known.detail, now);
      continue;
    }
    known.named = now;
    ++namedInPeriod_;
    lines.push_back(Report{events, address, known.detail});
  }
  if (const uint64_t events = others_.TakeDue(now, all)) {
    lines.push_back(Report{events, OthersText(now), othersDetail_});
    // The set and the list restart with each others' line, so each line covers only the addresses
    // counted since the previous one.
    otherAddresses_.clear();
    listable_.clear();
    moreOthers_ = false;
  }
}

std::string AddressLog::OthersText(Clock::time_point now) {
  const size_t count = otherAddresses_.size();
  std::string text = (moreOthers_ ? "more than " : "") + std::to_string(count) +
                     (count == 1 ? " other address" : " other addresses");
  if (listable_.empty()) return text;
  // The addresses it names: those not named lately before those that were, the ones first seen
  // most lately first; listed in the order they came.
  std::vector<size_t> order(listable_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // With 5 listable addresses and listedOthers 3, the three the comparator prefers are kept and
  // re-sorted into arrival order, giving "5 other addresses (a, b, c, and 2 more)".
  const size_t listed = std::min(limits_.listedOthers, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(listed), order.end(),
                    [this](size_t a, size_t b) {
                      const Other& x = listable_[a];
                      const Other& y = listable_[b];
                      if (x.namedLately != y.namedLately) return !x.namedLately;
                      if (x.firstSeen != y.firstSeen) return x.firstSeen > y.firstSeen;
                      return a < b;
                    });
  order.resize(listed);
  std::sort(order.begin(), order.end());
  text += " (";
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string& address = listable_[order[i]].address;
    text += (i == 0 ? "" : ", ") + address;
    // Being listed counts as being named, so within kRenameAfter its next failures stay in the
    // others' line and sort behind addresses not named lately.
    if (const auto found = known_.find(address); found != known_.end()) found->second.named = now;
  }
  if (count > listed || moreOthers_) text += ", and " + std::string(moreOthers_ ? "more than " : "") +
                                              std::to_string(count - listed) + " more";
  return text + ")";
}

}  // namespace velmora::server
