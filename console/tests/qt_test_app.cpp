/*
 * Builds the test program's single QApplication on first use and pumps its event loop either until
 * a condition holds or for a fixed time; screenshots are written under the build directory.
 */
#include "console/tests/qt_test_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "testsupport/build_paths.h"

namespace velmora::tessaly::testing {

QApplication& TestApplication() {
  // Static because QApplication keeps referring to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "tessaly-test";
  static char* argv[] = {name, nullptr};
  // Set before the application is constructed, since Qt picks its platform then.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  TestApplication();
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    // On timeout the condition is checked once more, so a last-moment success still counts.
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

bool SaveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = QString::fromStdString(velmora::testing::BuildDir()) + "/screenshots";
  QDir().mkpath(folder);
  if (!widget.isVisible()) widget.show();
  QApplication::processEvents();
  return widget.grab().save(folder + "/" + name + ".png");
}

}  // namespace velmora::tessaly::testing
