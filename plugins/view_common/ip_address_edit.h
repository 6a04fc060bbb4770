#pragma once
// An IPv4 address field: four decimal octets separated by ".", each 0 to 255. Octets that are
// left blank read as 0, so an empty field is 0.0.0.0.

#include <array>
#include <cstdint>

#include <QLineEdit>

namespace velmora::views {

class IpAddressEdit : public QLineEdit {
 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  // Octet 0 is the first of the dotted form.
  std::array<uint8_t, 4> Octets() const;
  void SetOctets(const std::array<uint8_t, 4>& octets);

  // The address as four bytes in network order, as records and sockets keep it.
  uint32_t NetworkOrderAddress() const;
  void SetNetworkOrderAddress(uint32_t address);
};

}  // namespace velmora::views
