/*
 * Keeps the interface, address and change tables in memory behind one mutex. Each change is
 * applied as the kernel would apply it, and is recorded before any check, so failed attempts
 * appear in Changes() too. ARP watching goes through shared Listener objects: WatchArp hands one
 * to a FakeArpWatch and keeps only a weak pointer. HearArp queues a packet in every live listener
 * of an index and bumps that listener's eventfd; Take drains the queue and resets the counter. A
 * watch the test destroys therefore drops out of listeners_ by itself.
 */
#include "platform/netif/fake_netif.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/netif/ipv4_mask.h"

namespace velmora::netif {

// What one open watch has heard and not yet taken; its descriptor is readable meanwhile.
struct FakeNetif::Listener {
  uint32_t index = 0;
  // An eventfd counter, raised once per heard packet, keeps the descriptor readable while packets
  // wait; it is -1 when the eventfd cannot be made.
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::mutex mutex;
  std::vector<HeardArp> heard;
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

class FakeArpWatch final : public ArpWatch {
 public:
  explicit FakeArpWatch(std::shared_ptr<FakeNetif::Listener> listener) : listener_(std::move(listener)) {}
  int Handle() const override { return listener_->fd; }
  std::vector<HeardArp> Take() override {
    std::lock_guard lock(listener_->mutex);
    uint64_t count = 0;
    // Reading an eventfd returns its count and resets it to zero, so the descriptor stops being
    // readable; when nothing is counted, the nonblocking read fails.
    if (::read(listener_->fd, &count, sizeof count) < 0) count = 0;  // empty already
    return std::exchange(listener_->heard, {});
  }

 private:
  std::shared_ptr<FakeNetif::Listener> listener_;
};

}  // namespace

void FakeNetif::AddInterface(const Interface& row) {
  std::lock_guard lock(mutex_);
  if (Interface* existing = Find(row.index)) {
    *existing = row;
  } else {
    interfaces_.push_back(row);
  }
}

void FakeNetif::AddAddressRow(const Address& row) {
  std::lock_guard lock(mutex_);
  addresses_.push_back(row);
}

void FakeNetif::FailReads(bool fail) {
  std::lock_guard lock(mutex_);
  failReads_ = fail;
}

void FakeNetif::FailChanges(bool fail) {
  std::lock_guard lock(mutex_);
  failChanges_ = fail;
}

std::vector<std::string> FakeNetif::Changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

bool FakeNetif::ListInterfaces(std::vector<Interface>& out) {
  std::lock_guard lock(mutex_);
  if (failReads_) return false;
  out = interfaces_;
  return true;
}

bool FakeNetif::GetInterface(uint32_t index, Interface& out) {
  std::lock_guard lock(mutex_);
  if (failReads_) return false;
  const Interface* row = Find(index);
  if (row == nullptr) return false;
  out = *row;
  return true;
}

bool FakeNetif::ListAddresses(std::vector<Address>& out) {
  std::lock_guard lock(mutex_);
  if (failReads_) return false;
  out = addresses_;
  return true;
}

ChangeResult FakeNetif::AddAddress(uint32_t index, uint32_t address, uint8_t prefixLength) {
  std::lock_guard lock(mutex_);
  changes_.push_back("add " + std::to_string(index) + " " + AddressText(address) + "/" + std::to_string(prefixLength));
  if (failChanges_) return {EPERM};
  if (Find(index) == nullptr) return {ENODEV};
  if (prefixLength > 32) return {EINVAL};
  const bool present = std::any_of(addresses_.begin(), addresses_.end(), [&](const Address& a) {
    return a.index == index && a.address == address && a.prefixLength == prefixLength;
  });
  if (present) return {EEXIST};
  addresses_.push_back({index, address, prefixLength, true});
  return {};
}

ChangeResult FakeNetif::DeleteAddress(uint32_t index, uint32_t address, uint8_t prefixLength) {
  std::lock_guard lock(mutex_);
  changes_.push_back("del " + std::to_string(index) + " " + AddressText(address) + "/" + std::to_string(prefixLength));
  if (failChanges_) return {EPERM};
  const auto found = std::find_if(addresses_.begin(), addresses_.end(), [&](const Address& a) {
    return a.index == index && a.address == address && a.prefixLength == prefixLength;
  });
  // Any matching row can be deleted, including one set up by AddAddressRow.
  if (found == addresses_.end()) return {EADDRNOTAVAIL};
  addresses_.erase(found);
  return {};
}

ChangeResult FakeNetif::SetAdminUp(uint32_t index, bool up) {
  std::lock_guard lock(mutex_);
  changes_.push_back((up ? "up " : "down ") + std::to_string(index));
  Interface* row = Find(index);
  if (failChanges_) return {EPERM};
  if (row == nullptr) return {ENODEV};
  row->adminUp = up;
  // The operational status follows the admin state at once.
  row->operStatus = up ? OperStatus::Operational : OperStatus::NonOperational;
  return {};
}

bool FakeNetif::AnnounceAddress(uint32_t index, uint32_t address) { return SendArp("announce", index, address); }

bool FakeNetif::ProbeAddress(uint32_t index, uint32_t address) { return SendArp("probe", index, address); }

bool FakeNetif::SendArp(const char* what, uint32_t index, uint32_t address) {
  std::lock_guard lock(mutex_);
  changes_.push_back(std::string(what) + " " + std::to_string(index) + " " + AddressText(address));
  const Interface* row = Find(index);
  // Fails for an unknown index, a non-Ethernet type or a hardware address that is not 6 bytes
  // long, even though the request was recorded.
  return !failChanges_ && row != nullptr && row->type == iftype::kEthernet && row->hardwareAddress.size() == 6;
}

std::unique_ptr<ArpWatch> FakeNetif::WatchArp(uint32_t index) {
  auto listener = std::make_shared<Listener>();
  if (listener->fd < 0) return nullptr;
  listener->index = index;
  std::lock_guard lock(mutex_);
  // Weak pointers of destroyed watches are dropped here, so the list does not grow with each watch
  // opened.
  std::erase_if(listeners_, [](const std::weak_ptr<Listener>& l) { return l.expired(); });
  listeners_.push_back(listener);
  return std::make_unique<FakeArpWatch>(std::move(listener));
}

void FakeNetif::HearArp(uint32_t index, const HeardArp& packet) {
  std::lock_guard lock(mutex_);
  for (const auto& weak : listeners_) {
    const auto listener = weak.lock();
    if (!listener || listener->index != index) continue;
    // Only HearArp takes both locks, mutex_ first and then the listener's; Take takes only the
    // listener's lock, so no two threads wait on each other in opposite order.
    std::lock_guard heard(listener->mutex);
    listener->heard.push_back(packet);
    const uint64_t one = 1;
    if (::write(listener->fd, &one, sizeof one) < 0) {
      // The counter cannot overflow in a test; the packet is queued either way.
    }
  }
}

size_t FakeNetif::Watching(uint32_t index) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(), [index](const auto& weak) {
    const auto listener = weak.lock();
    return listener && listener->index == index;
  }));
}

// Callers hold mutex_; the pointer stays valid until interfaces_ next grows.
Interface* FakeNetif::Find(uint32_t index) {
  for (auto& row : interfaces_)
    if (row.index == index) return &row;
  return nullptr;
}

}  // namespace velmora::netif
