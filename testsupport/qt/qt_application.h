#pragma once
// Tests of real widgets: linking velmora_qt_testsupport gives the test program one QApplication
// on the offscreen platform (unless QT_QPA_PLATFORM names another), made before the first test
// and destroyed after the last, so no display is needed.
//
// ProcessEvents runs what the event loop has queued (queued signals, posted events, layouts).


namespace velmora::testing {

void ProcessEvents();

}  // namespace velmora::testing
