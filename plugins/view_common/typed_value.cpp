/*
 * Turns what was typed into a field into a number or an address verdict, refusing bad input where
 * the value is taken. NumberInRange checks text silently. TypedNumber and AddressTypedWhole call
 * Refuse on failure, which shows a box and then moves the focus to the field.
 */
#include "plugins/view_common/typed_value.h"

#include <QLineEdit>

#include "plugins/view_common/ip_address_edit.h"
#include "plugins/view_common/message_box.h"

namespace velmora::view_common {

namespace {

// Says what is wrong with the field's value and hands it the focus.
void Refuse(QWidget& field, const QString& text, QWidget* owner) {
  // The box is owned by `owner` and offers only OK; the focus moves only after it is shown.
  ShowMessageBox({owner, text, "Velmora", BoxIcon::kExclamation, BoxButtons::kOk});
  field.setFocus();
}

}  // namespace

std::optional<int64_t> NumberInRange(const QString& text, NumberRange range) {
  const QString typed = text.trimmed();
  // Digits only: no sign, no blanks inside, so that what is kept is what was typed.
  for (const QChar c : typed) {
    // Rejects signs and inner blanks. An empty text passes this loop but fails toLongLong below,
    // so it gives nothing too.
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  bool ok = false;
  // `ok` is false for an empty text or a value beyond qlonglong.
  const qlonglong value = typed.toLongLong(&ok, 10);
  if (ok && range.Holds(value)) return value;
  return std::nullopt;
}

std::optional<int64_t> TypedNumber(QLineEdit& edit, const QString& label, NumberRange range, QWidget* owner) {
  const QString typed = edit.text().trimmed();
  if (const auto value = NumberInRange(typed, range)) return value;
  const QString wanted = QString("a number from %1 to %2").arg(range.least).arg(range.most);
  // The empty case gets its own wording; otherwise the untrimmed text is quoted as typed.
  Refuse(edit,
         typed.isEmpty() ? QString("\"%1\" is empty: type %2.").arg(label, wanted)
                         : QString("\"%1\" in \"%2\" is not %3.").arg(edit.text(), label, wanted),
         owner);
  return std::nullopt;
}

bool AddressTypedWhole(IpAddressEdit& field, const QString& label, QWidget* owner) {
  // Any state but kIncomplete passes, so an empty address field counts as whole.
  if (field.State() != AddressState::kIncomplete) return true;
  Refuse(field,
         QString("\"%1\" in \"%2\" is not a complete address: type four numbers from 0 to 255, separated by dots.")
             .arg(field.text(), label),
         owner);
  return false;
}

}  // namespace velmora::view_common
