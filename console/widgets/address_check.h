#pragma once
// A half-typed address ("10.1.2", an octet over 255) is never taken for an address nor silently
// dropped: the dialog or page says what is wrong and leaves the field to be mended.

#include <QString>

class QWidget;

namespace velmora::view_common {
class IpAddressEdit;
}

namespace velmora::tessaly {

// False, after a box owned by `owner` that names the field by its `label` and the field got the
// focus, when the field holds a half-typed address; true when it is empty or complete.
bool AddressTypedWhole(view_common::IpAddressEdit& field, const QString& label, QWidget* owner);

}  // namespace velmora::tessaly
