#pragma once
// An in-memory machine for tests of code that uses Netif: interfaces and addresses set up by the
// test, changes applied to them as the kernel would, every change recorded, and failures on
// demand.

#include <mutex>
#include <string>
#include <vector>

#include "platform/netif/netif.h"

namespace velmora::netif {

class FakeNetif final : public Netif {
 public:
  // Test set-up. AddInterface replaces an interface with the same index.
  void AddInterface(const Interface& row);
  void AddAddressRow(const Address& row);

  // Makes the table reads (ListInterfaces, GetInterface, ListAddresses) or the changes
  // (AddAddress, DeleteAddress, SetAdminUp, AnnounceAddress) fail.
  void FailReads(bool fail);
  void FailChanges(bool fail);

  // Every change asked for, successful or not, such as "add 2 10.0.0.5/24", "del 2 10.0.0.5/24",
  // "up 2", "down 2", and every announcement, such as "announce 2 10.0.0.5".
  std::vector<std::string> Changes() const;

  bool ListInterfaces(std::vector<Interface>& out) override;
  bool GetInterface(uint32_t index, Interface& out) override;
  bool ListAddresses(std::vector<Address>& out) override;
  bool AddAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override;
  bool DeleteAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override;
  bool SetAdminUp(uint32_t index, bool up) override;
  // Fails, as the system does, for an interface without an Ethernet hardware address.
  bool AnnounceAddress(uint32_t index, uint32_t address) override;

 private:
  Interface* Find(uint32_t index);

  mutable std::mutex mutex_;
  std::vector<Interface> interfaces_;
  std::vector<Address> addresses_;
  std::vector<std::string> changes_;
  bool failReads_ = false;
  bool failChanges_ = false;
};

}  // namespace velmora::netif
