/*
 * Edits a dotted IPv4 address. A validator limits what can be typed, and readers turn the text
 * into octets, a network-order u32 or a State. The setters write the dotted text back.
 */
#include "plugins/view_common/ip_address_edit.h"

#include <cstring>

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

namespace velmora::view_common {

// Example: "300.1" and "10..5" are accepted while typing, but "1.2.3.4.5" and letters are not.
IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(parent) {
  // Up to four octets of up to three digits; any of them may still be blank while it is typed.
  setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,3}(\\.\\d{0,3}){0,3}$")), this));
  setPlaceholderText(QStringLiteral("0.0.0.0"));
}

// Example: "10.1..300" gives 10, 1, 0, 0. The blank part fails to parse and 300 is over 255, so
// both read as 0. Parts after the fourth are ignored.
std::array<uint8_t, 4> IpAddressEdit::Octets() const {
  std::array<uint8_t, 4> octets{};
  const QStringList parts = text().split(QLatin1Char('.'));
  for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
    bool ok = false;
    const uint value = parts[i].trimmed().toUInt(&ok);
    octets[static_cast<size_t>(i)] = ok && value <= 255 ? static_cast<uint8_t>(value) : 0;
  }
  return octets;
}

void IpAddressEdit::SetOctets(const std::array<uint8_t, 4>& octets) {
  setText(QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]));
}

uint32_t IpAddressEdit::NetworkOrderAddress() const {
  const auto octets = Octets();
  uint32_t address = 0;
  std::memcpy(&address, octets.data(), sizeof address);
  return address;
}

void IpAddressEdit::SetNetworkOrderAddress(uint32_t address) {
  std::array<uint8_t, 4> octets{};
  std::memcpy(octets.data(), &address, sizeof address);
  SetOctets(octets);
}

// Example: "   " is kEmpty; "10.1.2" has three parts and "10..0.1" has a blank part that fails to
// parse, so both are kIncomplete.
AddressState IpAddressEdit::State() const {
  const QString shown = text().trimmed();
  if (shown.isEmpty()) return AddressState::kEmpty;
  const QStringList parts = shown.split(QLatin1Char('.'));
  if (parts.size() != 4) return AddressState::kIncomplete;
  for (const QString& part : parts) {
    bool ok = false;
    const uint value = part.toUInt(&ok, 10);
    if (!ok || part.size() > 3 || value > 255) return AddressState::kIncomplete;
  }
  return AddressState::kComplete;
}

std::optional<uint32_t> IpAddressEdit::CompleteAddress() const {
  if (State() != AddressState::kComplete) return std::nullopt;
  return NetworkOrderAddress();
}

void IpAddressEdit::SetAddressOrBlank(uint32_t address) {
  if (address == 0) {
    clear();
    return;
  }
  SetNetworkOrderAddress(address);
}

}  // namespace velmora::view_common
