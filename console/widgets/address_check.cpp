/*
 * Checks an address field. When the field holds a half-typed address, it warns in a box that
 * quotes the typed text and the field's label, then moves focus back to the field.
 */
#include "console/widgets/address_check.h"

#include "plugins/view_common/ip_address_edit.h"
#include "plugins/view_common/message_box.h"

namespace velmora::tessaly {

bool AddressTypedWhole(view_common::IpAddressEdit& field, const QString& label, QWidget* owner) {
  // Both the empty and the complete states pass without a box.
  if (field.State() != view_common::AddressState::kIncomplete) return true;
  view_common::ShowMessageBox({owner,
                         QString("\"%1\" in \"%2\" is not a complete address: type four numbers from 0 to 255, "
                                 "separated by dots.")
                             .arg(field.text(), label),
                         "Velmora", view_common::BoxIcon::kExclamation, view_common::BoxButtons::kOk});
  field.setFocus();
  return false;
}

}  // namespace velmora::tessaly
