/*
 * Renders a widget to a PNG in the build's screenshots folder and returns its path, or an empty
 * string when the folder or file can't be written.
 */
#include "testsupport/qt/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "testsupport/build_paths.h"

namespace velmora::testing {

std::string SaveScreenshot(QWidget* widget, const std::string& name) {
  const QString folder = QString::fromStdString(BuildDir() + "/screenshots");
  if (!QDir().mkpath(folder)) return {};
  widget->ensurePolished();
  // A hidden widget that was never resized has no size of its own yet, so it takes its size hint
  // first.
  if (!widget->isVisible() && !widget->testAttribute(Qt::WA_Resized)) widget->adjustSize();
  const QString path = folder + "/" + QString::fromStdString(name) + ".png";
  if (!widget->grab().save(path, "PNG")) return {};
  return path.toStdString();
}

}  // namespace velmora::testing
