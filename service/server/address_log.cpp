#include "service/server/address_log.h"

#include <utility>

namespace velmora::server {

std::optional<AddressLog::Report> AddressLog::Count(const std::string& address, Clock::time_point now) {
  if (!periodStart_ || now - *periodStart_ >= kLogPeriod) {
    periodStart_ = now;
    namedInPeriod_ = 0;
  }
  const bool mayName = namedInPeriod_ < limits_.namedPerPeriod;
  const auto found = named_.find(address);
  if (found == named_.end()) {
    if (!mayName) return CountWithOthers(address, 1, now);
    ForgetQuietestAddresses(named_);
    named_.emplace(address, Named{0, now, now});
    ++namedInPeriod_;
    return Report{1, address};
  }
  Named& entry = found->second;
  entry.last = now;
  if (!limits_.ownRepeatLines) {
    // Named lately: counted with the others; named long ago: a first failure again.
    if (now - entry.lastLine < kRenameAfter || !mayName) return CountWithOthers(address, 1, now);
    entry.lastLine = now;
    ++namedInPeriod_;
    return Report{1, address};
  }
  ++entry.pending;
  if (now - entry.lastLine < kLogPeriod) return std::nullopt;  // its own next line counts it
  // Its line is due; when the period's named lines are used up, its events join the others'.
  if (!mayName) return CountWithOthers(address, std::exchange(entry.pending, 0), now);
  entry.lastLine = now;
  ++namedInPeriod_;
  return Report{std::exchange(entry.pending, 0), address};
}

std::optional<AddressLog::Report> AddressLog::CountWithOthers(const std::string& address, uint64_t events,
                                                              Clock::time_point now) {
  if (!otherAddresses_.contains(address)) {
    if (otherAddresses_.size() < kMaxRememberedAddresses) {
      otherAddresses_.insert(address);
      if (listed_.size() < limits_.listedOthers) listed_.push_back(address);
    } else {
      moreOthers_ = true;
    }
  }
  const uint64_t due = others_.Count(now, events);
  if (due == 0) return std::nullopt;
  Report report{due, OthersText()};
  otherAddresses_.clear();
  listed_.clear();
  moreOthers_ = false;
  return report;
}

std::string AddressLog::OthersText() const {
  const size_t count = otherAddresses_.size();
  std::string text = (moreOthers_ ? "more than " : "") + std::to_string(count) +
                     (count == 1 ? " other address" : " other addresses");
  if (listed_.empty()) return text;
  text += " (";
  for (size_t i = 0; i < listed_.size(); ++i) text += (i == 0 ? "" : ", ") + listed_[i];
  if (count > listed_.size() || moreOthers_) text += ", and " + std::string(moreOthers_ ? "more than " : "") +
                                                     std::to_string(count - listed_.size()) + " more";
  return text + ")";
}

}  // namespace velmora::server
