#pragma once
// The row of buttons under a page's list: buttons named by their ids, the first ones at the
// left, the last one (when given) at the right.

#include <QString>
#include <functional>
#include <vector>

class QHBoxLayout;
class QWidget;

namespace velmora::tessaly {

struct PageButton {
  QString text;
  const char* id;
  std::function<void()> action;
};

QHBoxLayout* ButtonRow(QWidget& parent, const std::vector<PageButton>& left, const PageButton* right = nullptr);

// The box "Do you want to delete the selected item?" owned by `owner`; true on Yes.
bool ConfirmDelete(QWidget* owner);

}  // namespace velmora::tessaly
