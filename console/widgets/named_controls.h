#pragma once
// A page's buttons and check boxes, each named by its control id so that tests and the pictures
// find it; the page's layout places them.

#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;

namespace velmora::tessaly {

QPushButton* NamedButton(QWidget* parent, const QString& text, const char* id);
QCheckBox* NamedCheckBox(QWidget* parent, const QString& text, const char* id);

}  // namespace velmora::tessaly
