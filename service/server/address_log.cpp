#include "service/server/address_log.h"

#include <utility>

namespace velmora::server {

std::optional<AddressLog::Report> AddressLog::Count(const std::string& address, Clock::time_point now) {
  if (!periodStart_ || now - *periodStart_ >= kLogPeriod) {
    periodStart_ = now;
    namedInPeriod_ = 0;
  }
  const bool mayName = namedInPeriod_ < kNamedAddressesPerPeriod;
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
    } else {
      moreOthers_ = true;
    }
  }
  const uint64_t due = others_.Count(now, events);
  if (due == 0) return std::nullopt;
  Report report{due, OthersText()};
  otherAddresses_.clear();
  moreOthers_ = false;
  return report;
}

std::string AddressLog::OthersText() const {
  const size_t count = otherAddresses_.size();
  return (moreOthers_ ? "more than " : "") + std::to_string(count) +
         (count == 1 ? " other address" : " other addresses");
}

}  // namespace velmora::server
