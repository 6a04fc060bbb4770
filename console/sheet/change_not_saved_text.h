#pragma once
// What the console tells the administrator when the service could not save a change: which
// changes, and the service's reason.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::tessaly {

// The text of one box for the changes (their requests, in the order they were answered) that the
// service could not save for one reason.
QString ChangeNotSavedText(const std::vector<uint16_t>& requests, const std::string& reason);

}  // namespace velmora::tessaly
