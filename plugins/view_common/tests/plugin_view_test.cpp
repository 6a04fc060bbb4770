// The common body of views: what IGView answers, how settings records reach the face and leave
// it, the host link, and who owns the face.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "plugins/view_common/face_text.h"
#include "plugins/view_common/plugin_view.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::view_common {
namespace {

// The view's default IID; a query with it returns the same object as a query for IViewWindow.
constexpr com::Guid kITestViewIid = com::Guid::Literal("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

// One edit whose text is the whole record (with its zero), limited to 16 bytes.
class TextView final : public PluginView {
 public:
  // The description: name "Text View", id 42, needs configuration 1, interval 90, the default IID,
  // and a 16-byte record limit.
  TextView() : PluginView({"Text View", 42, 1, 90, kITestViewIid, 16}) {}
  // Set only by CreateFace, so it is null until a face exists and is replaced each time a new face
  // is made.
  QLineEdit* edit = nullptr;
  std::vector<std::string> lists;

 protected:
  // The edit and its layout are children of the face, so deleting the face deletes them too.
  QWidget* CreateFace() override {
    auto* face = new QWidget;
    edit = new QLineEdit(face);
    (new QVBoxLayout(face))->addWidget(edit);
    return face;
  }
  bool DataFromFace(plugins::Variant& out) override {
    // Face() runs first because `edit` exists only once CreateFace has run.
    Face();
    // An empty edit gives no record, which GetData reports as E_FAIL.
    if (edit->text().isEmpty()) return false;
    plugins::SettingsWriter w;
    // WithZero stores a 4-byte length, then the text with its zero, so "abc" is 8 bytes.
    w.Text(EditText(edit), plugins::TextForm::WithZero);
    out = w.TakeVariant();
    return true;
  }
  void DataToFace(std::span<const uint8_t> record) override {
    Face();
    plugins::SettingsReader r(record);
    std::string text;
    // A record that does not read as such a text leaves the edit as it was.
    if (r.Text(text, plugins::TextForm::WithZero)) SetEditText(edit, text);
  }
  // The request goes out during SetHost, so a host that answers at once fills `lists` before
  // SetHost returns.
  void HostAttached() override { Host()->RequestInterfaceList(this); }
  void InterfaceListArrived(std::string_view text) override { lists.emplace_back(text); }
};

// Adopt takes over the reference AddRef added, so the ComPtr's Reset is what releases the view.
com::ComPtr<TextView> MakeView() {
  auto* view = new TextView;
  view->AddRef();
  return com::ComPtr<TextView>::Adopt(view);
}

TEST(PluginView, AnswersItsDescription) {
  auto view = MakeView();
  plugins::BSTR name;
  int16_t need = 0;
  int32_t id = 0, interval = 0;
  ASSERT_EQ(view->GetDisplayName(&name), com::S_OK);
  ASSERT_EQ(view->NeedConfiguration(&need), com::S_OK);
  ASSERT_EQ(view->GetID(&id), com::S_OK);
  ASSERT_EQ(view->GetTimeInterval(&interval), com::S_OK);
  EXPECT_EQ(name, "Text View");
  EXPECT_EQ(need, 1);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(interval, 90);
  // A null out-pointer gives E_POINTER rather than a crash.
  EXPECT_EQ(view->GetDisplayName(nullptr), com::E_POINTER);
  EXPECT_EQ(view->GetOrgSize(nullptr, &id), com::E_POINTER);
}

TEST(PluginView, AnswersItsDefaultInterfaceWithTheWindowAndTheFaceHasANaturalSize) {
  auto view = MakeView();
  com::ComPtr<IViewWindow> byDefaultIid;
  ASSERT_EQ(view->QueryInterface(kITestViewIid, byDefaultIid.PutVoid()), com::S_OK);
  com::ComPtr<IViewWindow> window;
  ASSERT_EQ(view->QueryInterface(IViewWindow::kIid, window.PutVoid()), com::S_OK);
  // The default IID and IViewWindow lead to the same object.
  EXPECT_EQ(byDefaultIid.Get(), window.Get());
  QWidget* face = nullptr;
  ASSERT_EQ(window->get_HWND(&face), com::S_OK);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(window->get_HWND(nullptr), com::E_POINTER);
  int32_t width = 0, height = 0;
  ASSERT_EQ(view->GetOrgSize(&width, &height), com::S_OK);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);

  // A minimum size the face sets itself (a template's size) beyond what its layout prefers is
  // part of its natural size: a host that gives it less cuts its controls.
  const QSize preferred = face->sizeHint();
  // A minimum 150 wider and 90 taller than the size hint must become the reported size.
  face->setMinimumSize(preferred.width() + 150, preferred.height() + 90);
  ASSERT_EQ(view->GetOrgSize(&width, &height), com::S_OK);
  EXPECT_EQ(width, preferred.width() + 150);
  EXPECT_EQ(height, preferred.height() + 90);
}

TEST(PluginView, SettingsRecordsGoInAndOutAndOtherVariantsAreIgnored) {
  auto view = MakeView();
  plugins::SettingsWriter w;
  w.Text("abc", plugins::TextForm::WithZero);
  const std::vector<uint8_t> record = w.Take();
  ASSERT_EQ(view->SetData(plugins::SettingsToVariant(record)), com::S_OK);
  EXPECT_EQ(view->edit->text(), "abc");

  // Integer, empty and text variants are not settings records: each gives S_OK and leaves "abc".
  for (const auto& other : {plugins::Variant::I2(7), plugins::Variant{}, plugins::Variant::Bstr("x")}) {
    EXPECT_EQ(view->SetData(other), com::S_OK);
    EXPECT_EQ(view->edit->text(), "abc");
  }
  plugins::Variant out;
  ASSERT_EQ(view->GetData(&out), com::S_OK);
  // The record comes back byte for byte.
  EXPECT_EQ(plugins::StoredSettingsBytes(out), record);
  // A null out-pointer here gives E_FAIL, not the getters' E_POINTER.
  EXPECT_EQ(view->GetData(nullptr), com::E_FAIL);
}

TEST(PluginView, GetDataFailsWithoutARecordOrBeyondTheViewsLimitAndLeavesTheVariant) {
  auto view = MakeView();
  const plugins::Variant untouched = plugins::Variant::I4(5);
  plugins::Variant out = untouched;
  EXPECT_EQ(view->GetData(&out), com::E_FAIL);  // empty edit: no record
  // 12 characters: 4 + 12 + 1 = 17 bytes, one over the limit.
  view->edit->setText("0123456789ab");           // 4 + 13 bytes > 16
  EXPECT_EQ(view->GetData(&out), com::E_FAIL);
  // After both failures `out` still holds I4(5).
  EXPECT_EQ(out, untouched);
  // 11 characters: 4 + 11 + 1 = 16 bytes, exactly the limit.
  view->edit->setText("0123456789a");            // 4 + 12 bytes
  EXPECT_EQ(view->GetData(&out), com::S_OK);
}

class RecordingHost final : public IViewHost {
 public:
  void RequestInterfaceList(IViewWindow* view) override {
    ++requests;
    // Answers inside the request, before RequestInterfaceList returns.
    if (answer) view->PutInterfaceList("eth0\t0011");
  }
  int requests = 0;
  bool answer = true;
};

TEST(PluginView, AskingTheHostAndItsAnswer) {
  auto view = MakeView();
  RecordingHost host;
  ASSERT_EQ(view->SetHost(&host), com::S_OK);
  EXPECT_EQ(host.requests, 1);
  EXPECT_EQ(view->lists, std::vector<std::string>{"eth0\t0011"});
  EXPECT_EQ(view->PutInterfaceList(std::string_view()), com::S_OK);  // a null text is ignored
  EXPECT_EQ(view->lists.size(), 1u);
  // Detaching does not call HostAttached, so the count stays 1.
  EXPECT_EQ(view->SetHost(nullptr), com::S_OK);  // detaching asks nothing
  EXPECT_EQ(host.requests, 1);
}

TEST(PluginView, ReleasingTheViewDeletesItsFaceEvenInsideAHostsDialog) {
  QWidget dialog;
  auto view = MakeView();
  QWidget* raw = nullptr;
  view->get_HWND(&raw);
  QPointer<QWidget> face = raw;
  // The face now has the dialog as its parent, yet releasing the view must still delete it.
  raw->setParent(&dialog);
  view.Reset();
  EXPECT_TRUE(face.isNull());
  EXPECT_TRUE(dialog.findChildren<QLineEdit*>().isEmpty());
}

TEST(PluginView, AFaceDeletedWithItsDialogLeavesTheViewSound) {
  auto view = MakeView();
  {
    QWidget dialog;
    QWidget* face = nullptr;
    view->get_HWND(&face);
    // The dialog's destruction at the end of this scope deletes the face with it.
    face->setParent(&dialog);
  }
  // A new face is made when one is needed again.
  ASSERT_EQ(view->SetData(plugins::SettingsToVariant({2, 0, 0, 0, 'x', 0})), com::S_OK);
  EXPECT_EQ(view->edit->text(), "x");
}

}  // namespace
}  // namespace velmora::view_common
