/*
 * Turns the service's interface list text into the production-interface combo, one line per
 * interface, keeping only lines whose text holds "[ETHERNET]" and storing each line's
 * physical-address text as its item data. A kept address is matched by line and then found again
 * in the filled combo by text prefix. The other helpers empty the combo with a placeholder reason,
 * read the chosen item's address, and set its sizing.
 */
#include "console/ha/production_interfaces.h"

#include <QComboBox>
#include <string_view>
#include <vector>

#include "plugins/view_common/host_list.h"

namespace velmora::tessaly {

namespace {

// The combo's minimum width in characters.
constexpr int kShownCharacters = 30;

}  // namespace

void FillProductionInterfaces(QComboBox& combo, std::span<const uint8_t> listText, const std::string& keptMac) {
  const std::string_view text(reinterpret_cast<const char*>(listText.data()), listText.size());
  std::vector<view_common::ComboItem> items;
  std::optional<QString> kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    const std::string_view itemText = line.substr(0, tab);
    // Without a tab the whole line is the item text and its address is empty.
    const std::string_view mac = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    if (itemText.find("[ETHERNET]") == std::string_view::npos) continue;
    QString shown = QString::fromLatin1(itemText.data(), static_cast<qsizetype>(itemText.size()));
    if (mac == keptMac) kept = shown;
    items.push_back({std::move(shown), QString::fromLatin1(mac.data(), static_cast<qsizetype>(mac.size()))});
  }
  view_common::SetComboItems(&combo, std::move(items), view_common::ListOrder::AsAdded);
  if (kept) combo.setCurrentIndex(combo.findText(*kept, Qt::MatchStartsWith));
  // The placeholder shows only while no item is current.
  combo.setPlaceholderText(combo.count() == 0 ? "No Ethernet interface" : "No interface chosen");
}

void ClearProductionInterfaces(QComboBox& combo, const QString& why) {
  combo.clear();
  combo.setPlaceholderText(why);
}

std::optional<std::string> SelectedInterfaceMac(const QComboBox& combo) {
  // -1 means no item is current.
  if (combo.currentIndex() < 0) return std::nullopt;
  return combo.currentData().toString().toStdString();
}

void SetUpProductionInterfaces(QComboBox& combo) {
  combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo.setMinimumContentsLength(kShownCharacters);
}

}  // namespace velmora::tessaly
