#pragma once
// The line under a page's list that says the list is not the service's yet: shown from the
// page's creation and after every disconnection until the sheet reports that the lists of the
// post-login batch have arrived, so an empty list never looks final while it is still coming.

#include <QLabel>

namespace velmora::tessaly {

class ConsoleSheet;

inline constexpr const char* kWaitingForList = "Waiting for the service's list...";

class ListWaitNote : public QLabel {
 public:
  ListWaitNote(ConsoleSheet& sheet, QWidget* parent);
  bool Waiting() const { return !isHidden(); }
  // The connection ended: the next lists are awaited.
  void Reset() { show(); }
};

}  // namespace velmora::tessaly
