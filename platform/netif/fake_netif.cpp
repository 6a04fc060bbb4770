#include "platform/netif/fake_netif.h"

#include <arpa/inet.h>

#include <algorithm>

namespace velmora::netif {

namespace {

std::string Dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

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

bool FakeNetif::AddAddress(uint32_t index, uint32_t address, uint8_t prefixLength) {
  std::lock_guard lock(mutex_);
  changes_.push_back("add " + std::to_string(index) + " " + Dotted(address) + "/" + std::to_string(prefixLength));
  if (failChanges_ || Find(index) == nullptr || prefixLength > 32) return false;
  const bool present = std::any_of(addresses_.begin(), addresses_.end(), [&](const Address& a) {
    return a.index == index && a.address == address && a.prefixLength == prefixLength;
  });
  if (present) return false;
  addresses_.push_back({index, address, prefixLength});
  return true;
}

bool FakeNetif::DeleteAddress(uint32_t index, uint32_t address, uint8_t prefixLength) {
  std::lock_guard lock(mutex_);
  changes_.push_back("del " + std::to_string(index) + " " + Dotted(address) + "/" + std::to_string(prefixLength));
  if (failChanges_) return false;
  const auto found = std::find_if(addresses_.begin(), addresses_.end(), [&](const Address& a) {
    return a.index == index && a.address == address && a.prefixLength == prefixLength;
  });
  if (found == addresses_.end()) return false;
  addresses_.erase(found);
  return true;
}

bool FakeNetif::SetAdminUp(uint32_t index, bool up) {
  std::lock_guard lock(mutex_);
  changes_.push_back((up ? "up " : "down ") + std::to_string(index));
  Interface* row = Find(index);
  if (failChanges_ || row == nullptr) return false;
  row->adminUp = up;
  row->operStatus = up ? OperStatus::Operational : OperStatus::NonOperational;
  return true;
}

bool FakeNetif::AnnounceAddress(uint32_t index, uint32_t address) {
  std::lock_guard lock(mutex_);
  changes_.push_back("announce " + std::to_string(index) + " " + Dotted(address));
  const Interface* row = Find(index);
  return !failChanges_ && row != nullptr && row->type == iftype::kEthernet && row->hardwareAddress.size() == 6;
}

Interface* FakeNetif::Find(uint32_t index) {
  for (auto& row : interfaces_)
    if (row.index == index) return &row;
  return nullptr;
}

}  // namespace velmora::netif
