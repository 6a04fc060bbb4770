#pragma once
// A tab whose page a later version of the console fills in. It registers under its id, so
// answers meant for it are taken and set aside like those of any page.

#include <QWidget>

#include "console/sheet/page_receiver.h"

namespace velmora::tessaly {

class ConsoleSheet;

class PlaceholderPage : public QWidget, public PageReceiver {
 public:
  PlaceholderPage(ConsoleSheet& sheet, uint32_t id, const QString& title);
  void OnAnswer(PageMessage, const link::ProtocolMessage&) override {}
};

}  // namespace velmora::tessaly
