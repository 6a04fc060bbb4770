#include "testsupport/qt/tab_stops.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <algorithm>

namespace velmora::testing {

namespace {

// The control a widget is part of: an editable drop-down for its edit.
QWidget* Owner(QWidget* widget) {
  if (!widget) return nullptr;
  if (auto* combo = qobject_cast<QComboBox*>(widget->parentWidget()); combo && combo->lineEdit() == widget)
    return combo;
  return widget;
}

// The radio buttons (or other exclusive buttons) a button shares its choice with; none for a
// button that is no such choice.
QList<QAbstractButton*> ChoiceOf(QWidget* widget) {
  auto* button = qobject_cast<QAbstractButton*>(widget);
  if (!button || !button->isCheckable()) return {};
  if (button->group()) return button->group()->exclusive() ? button->group()->buttons() : QList<QAbstractButton*>{};
  if (!button->autoExclusive() || !button->parentWidget()) return {};
  QList<QAbstractButton*> siblings;
  for (QAbstractButton* other : button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    if (other->autoExclusive() && !other->group()) siblings << other;
  }
  return siblings;
}

QRect OnScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

}  // namespace

bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

QWidget* FocusedControl() { return Owner(QApplication::focusWidget()); }

std::vector<QWidget*> TabStops(int most) {
  std::vector<QWidget*> stops;
  QWidget* start = FocusedControl();
  if (!start) return stops;
  stops.push_back(start);
  for (int i = 0; i < most; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = FocusedControl();
    if (!now || now == start) break;
    stops.push_back(now);
  }
  return stops;
}

std::vector<QWidget*> ControlsAsTheyStand(QWidget* area) {
  std::vector<QWidget*> controls;
  for (QWidget* widget : area->findChildren<QWidget*>()) {
    if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
    if (Owner(widget) != widget) continue;
    controls.push_back(widget);
  }
  std::sort(controls.begin(), controls.end(),
            [](QWidget* a, QWidget* b) { return OnScreen(a).top() < OnScreen(b).top(); });
  std::vector<QWidget*> ordered;
  for (size_t first = 0; first < controls.size();) {
    // A line: the controls whose tops lie within the height of its first (topmost) one.
    const int bottom = OnScreen(controls[first]).bottom();
    size_t end = first + 1;
    while (end < controls.size() && OnScreen(controls[end]).top() < bottom) ++end;
    std::vector<QWidget*> line(controls.begin() + static_cast<std::ptrdiff_t>(first),
                               controls.begin() + static_cast<std::ptrdiff_t>(end));
    std::stable_sort(line.begin(), line.end(), [](QWidget* a, QWidget* b) {
      const QRect ra = OnScreen(a), rb = OnScreen(b);
      return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
    });
    ordered.insert(ordered.end(), line.begin(), line.end());
    first = end;
  }
  // A choice among radio buttons is one stop (the arrow keys move within it): the first of them.
  std::vector<QWidget*> stops;
  for (QWidget* control : ordered) {
    const QList<QAbstractButton*> choice = ChoiceOf(control);
    const bool taken = std::any_of(stops.begin(), stops.end(), [&](QWidget* stop) {
      return choice.contains(qobject_cast<QAbstractButton*>(stop));
    });
    if (!taken) stops.push_back(control);
  }
  return stops;
}

QStringList Ids(const std::vector<QWidget*>& controls) {
  QStringList ids;
  for (const QWidget* control : controls)
    ids << (control->objectName().isEmpty() ? QString(control->metaObject()->className()) : control->objectName());
  return ids;
}

}  // namespace velmora::testing
