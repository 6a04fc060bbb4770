#pragma once
// The addresses this process added, each under a context number that stands for it until it is
// deleted again. The numbers are handed out from 1 and live as long as the process: a context
// kept across a restart names nothing.

#include <cstdint>
#include <map>
#include <mutex>

namespace velmora::net_interface {

struct AddedAddress {
  uint32_t index = 0;    // the interface's index
  uint32_t address = 0;  // network byte order
  uint8_t prefixLength = 0;
};

class AddressContexts {
 public:
  static AddressContexts& Instance();

  uint32_t Register(const AddedAddress& added);  // a new context, never 0
  bool Find(uint32_t context, AddedAddress& out) const;
  void Forget(uint32_t context);

 private:
  mutable std::mutex mutex_;
  std::map<uint32_t, AddedAddress> entries_;
  uint32_t last_ = 0;
};

}  // namespace velmora::net_interface
