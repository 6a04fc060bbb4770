#pragma once
// Values typed into fields are never changed on their way to a record: a number outside what its
// field holds (or its label allows), a blank number, a half-typed address or an octet over 255
// is refused where the value is taken. The dialog or face says what is wrong in a box owned by
// `owner`, the field gets the focus, and nothing is stored, so the dialog stays open for the
// field to be mended.

#include <cstdint>
#include <optional>

#include <QString>

#include "plugins/common/value_ranges.h"

class QLineEdit;
class QWidget;

namespace velmora::view_common {

class IpAddressEdit;

using NumberRange = plugins::ValueRange;

// The number typed into `edit` (decimal digits, blanks around them allowed) when it lies within
// `range`; otherwise nothing, after the box names the field by its `label` and the range.
std::optional<int64_t> TypedNumber(QLineEdit& edit, const QString& label, NumberRange range, QWidget* owner);
// The same without a word: for a value taken after the face was checked, or refused as a whole.
std::optional<int64_t> NumberInRange(const QString& text, NumberRange range);

// False, after the box names the field by its `label`, when the field holds a half-typed
// address ("10.1.2", an octet over 255); true when it is empty or complete.
bool AddressTypedWhole(IpAddressEdit& field, const QString& label, QWidget* owner);

}  // namespace velmora::view_common
