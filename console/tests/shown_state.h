#pragma once
// What a page (or a dialog) shows, as lines of text a test can compare and search: every
// control's id with its text, its choice and whether it can be used, and every row of its lists.
// Two pages that give the same lines look and act the same to an administrator.

#include <QStringList>

class QWidget;

namespace velmora::tessaly {
class ConsoleSheet;
}

namespace velmora::tessaly::testing {

// One line per control of `area`, in the order the controls were made; controls whose id is in
// `skipped` are left out.
QStringList ShownState(const QWidget& area, const QStringList& skipped = {});
// Every page of the sheet, tab by tab, then the version dialog; pages and controls whose object
// names are in `skipped` are left out.
QStringList ShownBySheet(ConsoleSheet& sheet, const QStringList& skipped = {});
// Each of `texts` that a line holds, with the line: "text in line".
QStringList TextsShown(const QStringList& lines, const QStringList& texts);

}  // namespace velmora::tessaly::testing
