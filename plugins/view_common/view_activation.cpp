/*
 * Connects the console to view modules. It finds the ProgIDs listed under the console's key for a
 * kind, creates a view from a ProgID, and reaches the view's IViewWindow side for its face, host
 * link and completeness check. Each helper asks WindowOf for that side and quietly does nothing,
 * or answers a neutral value, when the view does not answer it.
 */
#include "plugins/view_common/view_activation.h"

#include "platform/com/activation.h"
#include "platform/product/product_info.h"
#include "plugins/common/component_list.h"

namespace velmora::view_common {

std::string ConsoleViewListKey(std::string_view kind) {
  // For example, kind "Source" gives the product key followed by "\Source".
  return std::string(product::kConsoleRegistryKey) + "\\" + std::string(kind);
}

std::vector<std::string> ListedViewProgIds(std::string_view kind) {
  return plugins::ReadComponentList(ConsoleViewListKey(kind));
}

com::ComPtr<plugins::IGView> CreateView(std::string_view progId) {
  com::Guid clsid;
  com::ComPtr<plugins::IGView> view;
  // A ProgID that cannot be resolved gives a null pointer without trying to create anything.
  if (com::FAILED(com::CLSIDFromProgID(progId, &clsid))) return view;
  // Reset so that a failed creation always returns null, whatever CreateInstance left in `view`.
  if (com::FAILED(com::CreateInstance(clsid, view))) view.Reset();
  return view;
}

namespace {

com::ComPtr<IViewWindow> WindowOf(plugins::IGView* view) {
  com::ComPtr<IViewWindow> window;
  // The result is not checked; `window` stays null when the view does not answer IViewWindow.
  if (view) view->QueryInterface(IViewWindow::kIid, window.PutVoid());
  return window;
}

}  // namespace

QWidget* ViewFace(plugins::IGView* view) {
  QWidget* face = nullptr;
  if (auto window = WindowOf(view)) window->get_HWND(&face);
  return face;
}

HRESULT AttachHost(plugins::IGView* view, IViewHost* host) {
  auto window = WindowOf(view);
  return window ? window->SetHost(host) : com::E_NOINTERFACE;
}

bool FaceComplete(plugins::IGView* view) {
  auto window = WindowOf(view);
  // Only S_FALSE means incomplete. A missing window, S_OK or any failure code counts as complete.
  return !window || window->CheckFace() != com::S_FALSE;
}

}  // namespace velmora::view_common
