// tessaly: the Velmora console. One window, the sheet; its result is the program's exit code.

#include <QApplication>
#include <QStringList>
#include <cstdlib>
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

using Option = velmora::arguments::PassedOption;
using Value = Option::Value;

// The options Qt's application objects and its X11 platform take; the console has none of its
// own. Told apart before the application starts, so that an unknown argument is refused with the
// usage also where no display could be opened.
constexpr Option kQtOptions[] = {
    {"platform", Value::kNext},          {"platformpluginpath", Value::kNext}, {"platformtheme", Value::kNext},
    {"plugin", Value::kNext},            {"qwindowgeometry", Value::kNext},    {"qwindowicon", Value::kNext},
    {"qwindowtitle", Value::kNext},      {"geometry", Value::kNext},           {"title", Value::kNext},
    {"icon", Value::kNext},              {"session", Value::kNext},            {"display", Value::kNext},
    {"name", Value::kNext},              {"visual", Value::kNext},             {"style", Value::kNextOrAfterEquals},
    {"stylesheet", Value::kNextOrAfterEquals}, {"qmljsdebugger", Value::kAfterEquals},
    {"reverse", Value::kNone},           {"testability", Value::kNone},        {"widgetcount", Value::kNone},
    {"nograb", Value::kNone},            {"dograb", Value::kNone},
};

// The exit status of a console that could not start its window (no display it can open, a
// platform it cannot load).
constexpr int kCannotStart = 1;

// Qt ends the program on a fault it cannot go on from (a display that does not open) by
// aborting; the console says why and ends with a status of its own instead.
QtMessageHandler qtHandler = nullptr;

void EndOnFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (qtHandler) qtHandler(type, context, message);
    return;
  }
  std::cerr << "tessaly: " << message.toStdString() << "\n";
  std::cerr.flush();
  std::_Exit(kCannotStart);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  // Before the application: help needs no display.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto done = arguments::AnswerHelpOrVersion(kUsage, args, std::cout)) return *done;
  if (const auto refused = arguments::FirstUnknownArgument(args, kQtOptions))
    return arguments::RefuseArgument(kUsage, refused->text, std::cerr, refused->lacksValue);
  qtHandler = qInstallMessageHandler(EndOnFatalMessage);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaly");
  // Qt has taken the options it knows (an X11 one such as -display stays when another platform
  // runs); the console takes none of its own.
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
