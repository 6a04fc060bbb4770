#include "console/ha/production_interfaces.h"

#include <QComboBox>
#include <string_view>

namespace velmora::tessaly {

void FillProductionInterfaces(QComboBox& combo, std::span<const uint8_t> listText, const std::string& keptMac) {
  combo.clear();
  const std::string_view text(reinterpret_cast<const char*>(listText.data()), listText.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    const std::string_view itemText = line.substr(0, tab);
    const std::string_view mac = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    if (itemText.find("[ETHERNET]") == std::string_view::npos) continue;
    const QString shown = QString::fromLatin1(itemText.data(), static_cast<qsizetype>(itemText.size()));
    combo.addItem(shown, QString::fromLatin1(mac.data(), static_cast<qsizetype>(mac.size())));
    if (mac == keptMac) {
      combo.setCurrentIndex(combo.findText(shown, Qt::MatchStartsWith));
    }
  }
  combo.setPlaceholderText(combo.count() == 0 ? "No Ethernet interface" : QString());
}

void ClearProductionInterfaces(QComboBox& combo) {
  combo.clear();
  combo.setPlaceholderText(kWaitingForInterfaces);
}

std::optional<std::string> SelectedInterfaceMac(const QComboBox& combo) {
  if (combo.currentIndex() < 0) return std::nullopt;
  return combo.currentData().toString().toStdString();
}

}  // namespace velmora::tessaly
