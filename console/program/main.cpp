// tessaly: the Velmora console. One window, the sheet; its result is the program's exit code.

#include <QApplication>

#include "console/setup/console_settings_file.h"
#include "console/sheet/console_sheet.h"
#include "console/program/standard_pages.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaly");
  int result = 0;
  {
    velmora::tessaly::ConsoleSheet sheet;
    velmora::tessaly::AddStandardPages(sheet, velmora::tessaly::ConsoleSettingsPath());
    result = sheet.exec();
  }
  return result;
}
