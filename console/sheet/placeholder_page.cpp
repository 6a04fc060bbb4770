/*
 * A tab for a page still to come: a centred note naming the page, registered under its id so the
 * sheet routes that id's answers here.
 */
#include "console/sheet/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "console/sheet/console_sheet.h"

namespace velmora::tessaly {

PlaceholderPage::PlaceholderPage(ConsoleSheet& sheet, uint32_t id, const QString& title) {
  setObjectName(QString("Page%1").arg(id));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QString("The %1 page comes with a later version of Tessaly.").arg(title), this);
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  layout->addWidget(note);
  // Registered last, once the widget is built, because the registry keeps this pointer.
  sheet.RegisterPage(id, this);
}

}  // namespace velmora::tessaly
