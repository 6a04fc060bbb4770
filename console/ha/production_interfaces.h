#pragma once
// The "Production interface:" combo of the Active and Standby pages: the service machine's
// Ethernet interfaces from its interface list text, each item holding its physical-address text.

#include <QString>
#include <optional>
#include <span>
#include <string>

class QComboBox;

namespace velmora::tessaly {

inline constexpr const char* kWaitingForInterfaces = "Waiting for the service's interfaces...";

// Empties the combo and offers each line of `listText` whose text before its first tab holds
// "[ETHERNET]", with the text after the tab as its item data; the item whose physical address
// equals `keptMac` becomes the selection (by its text, the first item beginning with it, case
// ignored). Lines end at a line feed or the end of the text; empty lines are skipped.
void FillProductionInterfaces(QComboBox& combo, std::span<const uint8_t> listText, const std::string& keptMac);
// Empties the combo and shows that its list has not arrived.
void ClearProductionInterfaces(QComboBox& combo);
// The physical-address text of the selected item; nothing without a selection.
std::optional<std::string> SelectedInterfaceMac(const QComboBox& combo);

}  // namespace velmora::tessaly
