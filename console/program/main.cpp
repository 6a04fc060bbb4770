// tessaly: the Velmora console. One window, the sheet; its result is the program's exit code.

#include <QApplication>
#include <QStringList>
#include <iostream>
#include <string>
#include <vector>

#include "console/program/standard_pages.h"
#include "console/setup/console_settings_file.h"
#include "console/sheet/console_sheet.h"
#include "platform/arguments/program_arguments.h"

namespace {

constexpr velmora::arguments::ProgramUsage kUsage{
    "tessaly", "[Qt options, such as -platform NAME]",
    "The Velmora console: connects to a Velmora service and shows and edits its settings, accounts,\n"
    "checks and high-availability roles."};

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  // Before the application: help needs no display.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto done = arguments::AnswerHelpOrVersion(kUsage, args, std::cout)) return *done;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaly");
  // Qt has taken the options it knows; the console takes none of its own.
  const QStringList rest = QApplication::arguments().mid(1);
  if (!rest.isEmpty()) return arguments::RefuseArgument(kUsage, rest.front().toStdString(), std::cerr);
  int result = 0;
  {
    tessaly::ConsoleSheet sheet;
    tessaly::AddStandardPages(sheet, tessaly::ConsoleSettingsPath());
    result = sheet.exec();
  }
  return result;
}
