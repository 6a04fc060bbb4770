/*
 * Builds a page's row of buttons from specs, each button named by its id and wired to its action.
 * Also asks the standard delete confirmation.
 */
#include "console/widgets/button_row.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "console/widgets/named_controls.h"
#include "plugins/view_common/message_box.h"

namespace velmora::tessaly {

namespace {

QPushButton* MakeButton(QWidget& parent, const PageButton& spec) {
  auto* button = NamedButton(&parent, spec.text, spec.id);
  // Connecting with the parent as the context object ends the connection when the parent is
  // destroyed.
  QObject::connect(button, &QPushButton::clicked, &parent, spec.action);
  return button;
}

}  // namespace

QHBoxLayout* ButtonRow(QWidget& parent, const std::vector<PageButton>& left, const PageButton* right) {
  auto* row = new QHBoxLayout;
  for (const PageButton& spec : left) row->addWidget(MakeButton(parent, spec));
  // The stretch pushes the optional right button to the far end of the row, away from the left
  // group.
  row->addStretch();
  if (right) row->addWidget(MakeButton(parent, *right));
  return row;
}

bool ConfirmDelete(QWidget* owner) {
  return view_common::ShowMessageBox({owner, "Do you want to delete the selected item?", "",
                                      view_common::BoxIcon::kExclamation, view_common::BoxButtons::kYesNo}) ==
         view_common::BoxAnswer::kYes;
}

}  // namespace velmora::tessaly
