#pragma once
// What the administrator changed on a page that saves with its own button and has not saved yet:
// typing in an edit, clicking a check box, choosing a row of a drop-down, checking an item of a
// list, or a change the page reports itself (a target added to a record it has not sent). The
// page clears it when it sends its values and when it shows the service's values again.

#include <QObject>
#include <initializer_list>

class QWidget;

namespace velmora::tessaly {

class UnsavedEdits : public QObject {
 public:
  // Watches each control's own changes by the administrator (a list's items also when the page
  // checks them: the page calls Saved after it showed the service's values).
  void Watch(std::initializer_list<QWidget*> controls);

  bool Any() const { return any_; }
  void Changed() { any_ = true; }
  void Saved() { any_ = false; }

 private:
  bool any_ = false;
};

}  // namespace velmora::tessaly
