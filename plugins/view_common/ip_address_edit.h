#pragma once
// An IPv4 address field: four decimal octets separated by ".", each 0 to 255. Typing takes up to
// three digits an octet and keeps every keystroke, so that "300" is never quietly cut to "30";
// whoever takes the value refuses an octet over 255 as half-typed (typed_value.h). Records and
// sockets keep an address as four bytes in network order (its first octet in the lowest byte of
// the u32 read from them); the field takes and gives that form, so no caller turns bytes around.
//
// Two readings: a face that stores whatever the field shows reads blank octets as 0, so an empty
// field is 0.0.0.0 (Octets, NetworkOrderAddress); a dialog that must tell "no address" from a
// half-typed one asks for the field's State and takes CompleteAddress.

#include <array>
#include <cstdint>
#include <optional>

#include <QLineEdit>

namespace velmora::view_common {

enum class AddressState {
  kEmpty,       // nothing typed
  kComplete,    // four octets of 0 to 255
  kIncomplete,  // anything else: "10.1.2", "10..0.1", an octet over 255
};

class IpAddressEdit : public QLineEdit {
 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  // Octet 0 is the first of the dotted form; blank octets read as 0.
  std::array<uint8_t, 4> Octets() const;
  void SetOctets(const std::array<uint8_t, 4>& octets);

  // The address as four bytes in network order, blank octets as 0.
  uint32_t NetworkOrderAddress() const;
  void SetNetworkOrderAddress(uint32_t address);

  AddressState State() const;
  // The address in network order when the field is complete; nothing otherwise.
  std::optional<uint32_t> CompleteAddress() const;
  // Shows the address; 0 (no address) leaves the field empty.
  void SetAddressOrBlank(uint32_t address);
};

}  // namespace velmora::view_common
