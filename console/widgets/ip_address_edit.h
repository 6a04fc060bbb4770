#pragma once
// The console's IPv4 address box: four octets typed as a dotted quad, or blank. Records keep an
// address in network byte order (its first octet in the lowest byte of the u32 read from them);
// the box takes and gives that form, so no caller turns bytes around.

#include <QLineEdit>
#include <cstdint>

namespace velmora::tessaly {

class IpAddressEdit : public QLineEdit {
 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  // Whether the box holds no address (nothing typed, or not four octets).
  bool IsBlank() const;
  // The address in network byte order; 0 when blank.
  uint32_t Address() const;
  // Shows the address; 0 (no address) leaves the box blank.
  void SetAddress(uint32_t networkOrder);
};

}  // namespace velmora::tessaly
