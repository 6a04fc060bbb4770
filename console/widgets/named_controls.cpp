/*
 * Creates each control with `parent` as its Qt parent, which then owns and deletes it, and gives
 * it the id as its object name.
 */
#include "console/widgets/named_controls.h"

#include <QCheckBox>
#include <QPushButton>

namespace velmora::tessaly {

QPushButton* NamedButton(QWidget* parent, const QString& text, const char* id) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(id);
  return button;
}

QCheckBox* NamedCheckBox(QWidget* parent, const QString& text, const char* id) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(id);
  return box;
}

}  // namespace velmora::tessaly
