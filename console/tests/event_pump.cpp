#include "console/tests/event_pump.h"

#include <QApplication>
#include <QElapsedTimer>

namespace velmora::tessaly::testing {

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeout.count()) return condition();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void Pump(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < duration.count()) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace velmora::tessaly::testing
