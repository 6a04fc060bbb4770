#pragma once
// The console's thirteen tabs in their order, added to a sheet.

#include <string>

namespace velmora::tessaly {

class ConsoleSheet;

// `settingsPath`: the console's settings file that the Setup page reads and writes.
void AddStandardPages(ConsoleSheet& sheet, const std::string& settingsPath);

}  // namespace velmora::tessaly
