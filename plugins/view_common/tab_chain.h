#pragma once
// The keyboard order of a face, page or dialog: Tab goes through the controls in the order they
// stand in their layouts, so that nobody keeps a separate list that can fall out of step with
// the layout.
//
// The order a layout gives: a grid's rows from top to bottom, each row from left to right; a
// form's rows, each label before its field; a box layout's items in the direction it lays them
// out; a container (a group box, a widget holding a layout of its own) its own controls in its
// place. Controls that Tab does not stop at (labels) are left out.

#include <vector>

class QWidget;

namespace velmora::view_common {

// The controls within `root`'s layout that Tab stops at, in the order they stand.
std::vector<QWidget*> ControlsInLayoutOrder(QWidget* root);

// Makes Tab go from each widget to the next one, in the order given.
void ChainTabs(const std::vector<QWidget*>& widgets);

// Chains `root`'s controls in the order they stand; gives them in that order.
std::vector<QWidget*> ChainTabsInLayoutOrder(QWidget* root);

}  // namespace velmora::view_common
