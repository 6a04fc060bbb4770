// The console on the screens administrators have, against a real velmora service with items on
// its lists: on a screen of 1024 x 768 the window fits the screen's available area, every tab can
// be chosen and is shown whole, and every control of every page and every button stands inside
// the window at its full size, none over another; on a large screen every tab shows at once.
// A picture of each page at 1024 x 768 for review.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <string>
#include <vector>

#include "console/ipdetection/ip_detection_page.h"
#include "console/tests/console_fixture.h"
#include "console/tests/event_pump.h"
#include "console/tests/filled_lists.h"
#include "console/tests/list_rows.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::tessaly {
namespace {

using namespace testing;

// The screens this program's windows open on: "small" (1024 x 768) and "large" (1920 x 1200),
// set before the test program's application starts.
[[maybe_unused]] const bool kScreens = [] {
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VELMORA_SCREENS_FILE);
  return true;
}();

QScreen* ScreenNamed(const QString& name) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  ADD_FAILURE() << "no screen " << name.toStdString();
  return QGuiApplication::primaryScreen();
}

// Part of a control that lays out its own insides (a list's header, the tab bar's arrows).
bool InsideAControl(const QWidget* widget, const QWidget* area) {
  for (const QWidget* up = widget->parentWidget(); up && up != area; up = up->parentWidget()) {
    if (qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QTabBar*>(up)) return true;
  }
  return false;
}

// The controls an administrator reads and works, within `area`.
std::vector<QWidget*> ShownControls(QWidget* area) {
  std::vector<QWidget*> controls;
  for (QWidget* widget : area->findChildren<QWidget*>()) {
    if (!widget->isVisible() || InsideAControl(widget, area)) continue;
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
        qobject_cast<QGroupBox*>(widget)) {
      controls.push_back(widget);
    }
  }
  return controls;
}

std::string Named(const QWidget* widget) {
  return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
         (qobject_cast<const QLabel*>(widget) ? qobject_cast<const QLabel*>(widget)->text().toStdString() : "") + "\"";
}

// Every control inside `window`, at least as large as it needs to show itself whole, and none
// over another of the same parent.
void ExpectWholeAndApart(QWidget* window, QWidget* area) {
  const std::vector<QWidget*> controls = ShownControls(area);
  for (QWidget* control : controls) {
    const QRect shown(control->mapTo(window, QPoint(0, 0)), control->size());
    EXPECT_TRUE(window->rect().contains(shown)) << Named(control);
    const auto* label = qobject_cast<QLabel*>(control);
    if (!label || !label->wordWrap()) {
      EXPECT_GE(control->width(), control->minimumSizeHint().width()) << Named(control);
    }
    EXPECT_GE(control->height(), control->minimumSizeHint().height()) << Named(control);
    for (QWidget* other : controls) {
      if (other == control || other->parentWidget() != control->parentWidget()) continue;
      EXPECT_FALSE(control->geometry().intersects(other->geometry())) << Named(control) << " over " << Named(other);
    }
  }
}

class ConsoleOnAScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = SharedService::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(WriteConsoleSettings(shared->SettingsPath(), shared->Port(), shared->Password()));
    ServeAddressPage(provider);
  }
  SharedService* shared = nullptr;
  velmora::testing::ProviderServer provider;
};

TEST_F(ConsoleOnAScreen, At1024x768EveryTabAndEveryButtonIsReachable) {
  QScreen* small = ScreenNamed("small");
  ASSERT_EQ(small->availableGeometry().size(), QSize(1024, 768));
  auto sheet = OpenConsole(shared->SettingsPath(), small);
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  FillLists(*sheet, provider);
  // The lists come again after a new login, with the items and the detected address.
  auto* detection = sheet->findChild<IpDetectionPage*>("IpDetectionPage");
  ASSERT_TRUE(PumpUntil([&] { return RowCount(detection->List()) == 1; }));
  SelectRow(detection->List(), 0);
  detection->CheckIp();
  ASSERT_TRUE(PumpUntil([&] { return Cell(detection->List(), 0, 1) == kServedAddress; }, std::chrono::seconds(20)));

  EXPECT_EQ(sheet->screen(), small);
  EXPECT_TRUE(small->availableGeometry().contains(sheet->frameGeometry()))
      << sheet->frameGeometry().width() << "x" << sheet->frameGeometry().height();
  QTabWidget& tabs = sheet->Tabs();
  QTabBar* bar = tabs.tabBar();
  ASSERT_EQ(bar->count(), 13);
  // On this screen not every tab fits at once: they scroll.
  EXPECT_GT(bar->sizeHint().width(), bar->width());
  for (int i = 0; i < tabs.count(); ++i) {
    const std::string title = tabs.tabText(i).toStdString();
    SCOPED_TRACE(title);
    tabs.setCurrentIndex(i);
    velmora::testing::ProcessEvents();
    // The chosen tab is shown whole, clear of the scroll arrows.
    const QRect tab = bar->tabRect(i);
    EXPECT_TRUE(bar->rect().contains(tab));
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) {
      if (arrow->isVisible()) {
        EXPECT_FALSE(arrow->geometry().intersects(tab));
      }
    }
    ExpectWholeAndApart(sheet.get(), tabs.currentWidget());
    QString name = tabs.tabText(i);
    name.remove(' ');
    EXPECT_FALSE(velmora::testing::SaveScreenshot(sheet.get(), "Screen1024x768-" + name.toStdString()).empty());
  }
  // The buttons at the bottom.
  for (const char* id : {"OK", "Cancel", "Version"}) {
    QWidget* button = sheet->findChild<QWidget*>(id);
    ASSERT_TRUE(button) << id;
    EXPECT_TRUE(sheet->rect().contains(QRect(button->mapTo(sheet.get(), QPoint(0, 0)), button->size()))) << id;
  }
  ExpectWholeAndApart(sheet.get(), sheet.get());
}

TEST_F(ConsoleOnAScreen, OnALargeScreenEveryTabShowsAtOnce) {
  QScreen* large = ScreenNamed("large");
  auto sheet = OpenConsole(shared->SettingsPath(), large);
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  EXPECT_EQ(sheet->screen(), large);
  EXPECT_TRUE(large->availableGeometry().contains(sheet->frameGeometry()));
  QTabBar* bar = sheet->Tabs().tabBar();
  ASSERT_EQ(bar->count(), 13);
  for (int i = 0; i < bar->count(); ++i) {
    EXPECT_LE(bar->tabRect(i).right(), bar->width()) << bar->tabText(i).toStdString();
  }
  for (QToolButton* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
  EXPECT_FALSE(velmora::testing::SaveScreenshot(sheet.get(), "ScreenLarge-Setup").empty());
}

}  // namespace
}  // namespace velmora::tessaly
