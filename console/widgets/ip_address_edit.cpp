/*
 * Parses and formats dotted IPv4 text in network byte order. The validator limits typing to at
 * most four groups of up to three digits each.
 */
#include "console/widgets/ip_address_edit.h"

#include <QRegularExpressionValidator>
#include <QStringList>
#include <optional>

namespace velmora::tessaly {

namespace {

std::optional<uint32_t> Parse(const QString& text) {
  const QStringList parts = text.trimmed().split('.');
  // Text with fewer or more than four parts, such as "10.1.2", counts as no address.
  if (parts.size() != 4) return std::nullopt;
  uint32_t address = 0;
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const uint32_t octet = parts[i].toUInt(&ok, 10);
    if (!ok || octet > 255) return std::nullopt;
    address |= octet << (8 * i);
  }
  return address;
}

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(parent) {
  static const QRegularExpression kDotted(R"(^(\d{0,3})(\.\d{0,3}){0,3}$)");
  setValidator(new QRegularExpressionValidator(kDotted, this));
  setPlaceholderText("   .   .   .   ");
}

bool IpAddressEdit::IsBlank() const { return !Parse(text()).has_value(); }

uint32_t IpAddressEdit::Address() const { return Parse(text()).value_or(0); }

void IpAddressEdit::SetAddress(uint32_t networkOrder) {
  if (networkOrder == 0) {
    clear();
    return;
  }
  setText(QString("%1.%2.%3.%4")
              .arg(networkOrder & 0xFF)
              .arg((networkOrder >> 8) & 0xFF)
              .arg((networkOrder >> 16) & 0xFF)
              .arg(networkOrder >> 24));
}

}  // namespace velmora::tessaly
