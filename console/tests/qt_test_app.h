#pragma once
// The one QApplication of a console test program, on the offscreen platform unless the
// environment names another; and pumping its events until a condition holds.

#include <QApplication>
#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace velmora::tessaly::testing {

QApplication& TestApplication();
// A base for fixtures whose members are widgets: the application exists before them.
struct WithApplication {
  WithApplication() { TestApplication(); }
};
// Processes events until `condition` holds or `timeout` passes; the condition's last value.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Processes events for a while.
void Pump(std::chrono::milliseconds duration);
// Renders the widget to <build>/screenshots/<name>.png; false when it could not be saved.
bool SaveScreenshot(QWidget& widget, const QString& name);

}  // namespace velmora::tessaly::testing
