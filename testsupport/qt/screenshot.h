#pragma once
// Pictures of widgets for a reviewer: <build>/screenshots/<name>.png.

#include <string>

class QWidget;

namespace velmora::testing {

// Lays the widget out at its natural size when it has none yet, renders it and saves the
// picture; returns the file's path, empty when it could not be written.
std::string SaveScreenshot(QWidget* widget, const std::string& name);

}  // namespace velmora::testing
