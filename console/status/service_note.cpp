/*
 * Sets up the italic, wrapping note and keeps its text in step with the sheet's connection. Every
 * connection change shows the note again. A note that awaits lists also hides when the lists
 * arrive.
 */
#include "console/status/service_note.h"

#include "console/sheet/console_sheet.h"

namespace velmora::tessaly {

ServiceNote::ServiceNote(ConsoleSheet& sheet, Awaits awaits, QWidget* parent) : QLabel(parent), awaits_(awaits) {
  setObjectName("ServiceNote");
  QFont italic = font();
  italic.setItalic(true);
  setFont(italic);
  setWordWrap(true);
  connect(&sheet, &ConsoleSheet::ConnectionChanged, this, &ServiceNote::Follow);
  if (awaits_ == Awaits::kLists) connect(&sheet, &ConsoleSheet::ListsReceived, this, &ServiceNote::Arrived);
  // The note is set from the present state, so it reads right even when the sheet is already
  // connected.
  Follow(sheet.IsConnected());
}

void ServiceNote::Follow(bool connected) {
  if (connected) {
    setText(awaits_ == Awaits::kLists ? kWaitingForList : kWaitingForSettings);
  } else {
    setText(kNotConnected);
  }
  show();
}

}  // namespace velmora::tessaly
