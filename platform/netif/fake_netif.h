#pragma once
// An in-memory machine for tests of code that uses Netif: interfaces and addresses set up by the
// test, changes applied to them as the kernel would (with the kernel's error numbers), every
// change recorded, failures on demand, and ARP packets the test makes an interface hear.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/netif/netif.h"

namespace velmora::netif {

class FakeNetif final : public Netif {
 public:
  // Test set-up. AddInterface replaces an interface with the same index. An address row is one
  // configured otherwise unless it says it was added here; AddAddress marks what it adds.
  void AddInterface(const Interface& row);
  void AddAddressRow(const Address& row);

  // Makes the table reads (ListInterfaces, GetInterface, ListAddresses) or the changes
  // (AddAddress, DeleteAddress, SetAdminUp, AnnounceAddress) fail; changes fail with EPERM.
  void FailChanges(bool fail);
  void FailReads(bool fail);

  // Every open watch of the interface with that index hears the packet.
  void HearArp(uint32_t index, const HeardArp& packet);
  // The watches open on the interface with that index.
  size_t Watching(uint32_t index) const;

  // Every change asked for, successful or not, such as "add 2 10.0.0.5/24", "del 2 10.0.0.5/24",
  // "up 2", "down 2", every announcement, such as "announce 2 10.0.0.5", and every probe, such as
  // "probe 2 10.0.0.5".
  std::vector<std::string> Changes() const;

  bool ListInterfaces(std::vector<Interface>& out) override;
  bool GetInterface(uint32_t index, Interface& out) override;
  bool ListAddresses(std::vector<Address>& out) override;
  ChangeResult AddAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override;
  ChangeResult DeleteAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override;
  ChangeResult SetAdminUp(uint32_t index, bool up) override;
  // Fails, as the system does, for an interface without an Ethernet hardware address.
  bool AnnounceAddress(uint32_t index, uint32_t address) override;
  // Recorded as "probe 2 10.0.0.5"; fails as AnnounceAddress does.
  bool ProbeAddress(uint32_t index, uint32_t address) override;
  std::unique_ptr<ArpWatch> WatchArp(uint32_t index) override;

  struct Listener;

 private:
  Interface* Find(uint32_t index);
  // Records the ARP packets asked for; false where the system could not send them.
  bool SendArp(const char* what, uint32_t index, uint32_t address);

  mutable std::mutex mutex_;
  std::vector<Interface> interfaces_;
  std::vector<Address> addresses_;
  std::vector<std::string> changes_;
  bool failReads_ = false;
  bool failChanges_ = false;
  std::vector<std::weak_ptr<Listener>> listeners_;
};

}  // namespace velmora::netif
