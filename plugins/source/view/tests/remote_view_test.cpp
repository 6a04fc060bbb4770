// The web-page view: the page list, the chosen page's text, and a row id that names no page.

#include <QLabel>
#include <QListWidget>

#include "plugins/source/settings/remote_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/view_common/face_text.h"
#include "plugins/source/view/tests/source_view_fixture.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::source {
namespace {

TEST_F(SourceViews, RemoteListsThePagesInRowOrderAndGivesNothingUntilOneIsChosen) {
  auto view = Create(kRemoteProgId);
  ASSERT_TRUE(view);
  auto* pages = FaceControl<QListWidget>(view.Get(), "201");
  auto* chosen = FaceControl<QLabel>(view.Get(), "202");
  ASSERT_EQ(pages->count(), static_cast<int>(kRemotePageUrls.size()));
  for (size_t row = 0; row < kRemotePageUrls.size(); ++row)
    EXPECT_EQ(pages->item(static_cast<int>(row))->text(), view_common::FaceText(kRemotePageUrls[row]));
  EXPECT_EQ(chosen->text(), "[Unselected service]");
  plugins::Variant out = plugins::Variant::I4(9);
  EXPECT_EQ(view->GetData(&out), com::E_FAIL);  // the console then closes its dialog as cancelled
  EXPECT_EQ(out, plugins::Variant::I4(9));

  pages->setCurrentRow(2);
  EXPECT_EQ(chosen->text(), view_common::FaceText(kRemotePageUrls[2]));
  ASSERT_EQ(view->GetData(&out), com::S_OK);
  EXPECT_EQ(out, plugins::Variant::I2(2));  // a plain 16-bit value, not an array
}

TEST_F(SourceViews, RemoteShowsAStoredPageAndKeepsARowThatNamesNone) {
  auto view = Create(kRemoteProgId);
  ASSERT_TRUE(view);
  Give(view.Get(), WriteRemoteSettings(5));
  EXPECT_EQ(FaceControl<QListWidget>(view.Get(), "201")->currentRow(), 5);
  EXPECT_EQ(FaceControl<QLabel>(view.Get(), "202")->text(), view_common::FaceText(kRemotePageUrls[5]));

  auto other = Create(kRemoteProgId);
  ASSERT_TRUE(other);
  Give(other.Get(), WriteRemoteSettings(7));
  EXPECT_EQ(FaceControl<QLabel>(other.Get(), "202")->text(), "[Unselected service]");
  EXPECT_EQ(Stored(other.Get()), WriteRemoteSettings(7));
  Give(other.Get(), {1});  // a record cut short changes nothing
  EXPECT_EQ(Stored(other.Get()), WriteRemoteSettings(7));
}

}  // namespace
}  // namespace velmora::source
