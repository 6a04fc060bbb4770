#pragma once
// The "Production interface:" combo of the Active and Standby pages: the service machine's
// Ethernet interfaces from its interface list text, each item holding its physical-address text.
// No interface is chosen for the administrator: only the one the saved settings name is chosen,
// and a Save without a choice keeps what the settings hold.

#include <QString>
#include <optional>
#include <span>
#include <string>

class QComboBox;

namespace velmora::tessaly {

// Fills the combo in one pass with each line of `listText` whose text before its first tab
// holds "[ETHERNET]", with the text after the tab as its item data, and chooses none. When a
// line's physical address equals `keptMac`, the item chosen is the first whose text begins with
// that line's text, case ignored (the last such line decides). Lines end at a line feed or the
// end of the text; empty lines are skipped.
void FillProductionInterfaces(QComboBox& combo, std::span<const uint8_t> listText, const std::string& keptMac);
// Empties the combo; `why` says what it waits for (or that there is no connection).
void ClearProductionInterfaces(QComboBox& combo, const QString& why);

// What the interface box says while the service's interface list is on its way.
inline constexpr const char* kWaitingForInterfaces = "Waiting for the service's interfaces...";
// The physical-address text of the chosen item; nothing without a choice.
std::optional<std::string> SelectedInterfaceMac(const QComboBox& combo);
// Sets up a page's combo: it never measures its items, however many there are.
void SetUpProductionInterfaces(QComboBox& combo);

}  // namespace velmora::tessaly
