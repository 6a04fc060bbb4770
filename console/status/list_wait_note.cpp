/*
 * Builds the italic waiting line and hides it when the sheet reports that the lists have arrived;
 * only Reset shows it again.
 */
#include "console/status/list_wait_note.h"

#include "console/sheet/console_sheet.h"

namespace velmora::tessaly {

ListWaitNote::ListWaitNote(ConsoleSheet& sheet, QWidget* parent) : QLabel(kWaitingForList, parent) {
  setObjectName("ListWaiting");
  QFont italic = font();
  italic.setItalic(true);
  setFont(italic);
  connect(&sheet, &ConsoleSheet::ListsReceived, this, &QLabel::hide);
}

}  // namespace velmora::tessaly
