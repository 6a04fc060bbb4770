#pragma once
// The keyboard order of a shown window as the administrator meets it: where Tab takes the focus,
// pressed key by key, and, to compare with, the order the controls stand in on the screen.

#include <QStringList>
#include <vector>

class QWidget;

namespace velmora::testing {

// Shows the window and makes it the active one, so that keys reach it.
bool ShowActive(QWidget* window);

// The control that has the focus (an editable drop-down, not its edit); null when none.
QWidget* FocusedControl();

// Presses Tab, starting from the control that has the focus, until the focus comes back to it:
// the controls it visits, the starting one first. At most `most` presses.
std::vector<QWidget*> TabStops(int most = 200);

// The controls within `area` that Tab can stop at now (shown, enabled, taking the focus by Tab),
// in the order they stand on the screen: lines from top to bottom, controls side by side (their
// heights overlapping) in one line, each line from left to right. A choice among radio buttons
// is one stop, at the first of them, as Tab takes it.
std::vector<QWidget*> ControlsAsTheyStand(QWidget* area);

// The controls' ids (object names; the class name of a control without one).
QStringList Ids(const std::vector<QWidget*>& controls);

}  // namespace velmora::testing
