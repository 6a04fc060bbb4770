/*
 * While the recorder lives, file URLs opened through QDesktopServices go to its Open slot instead.
 */
#include "console/tests/url_recorder.h"

#include <QDesktopServices>

namespace velmora::tessaly::testing {

UrlRecorder::UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }

UrlRecorder::~UrlRecorder() { QDesktopServices::unsetUrlHandler("file"); }

}  // namespace velmora::tessaly::testing
