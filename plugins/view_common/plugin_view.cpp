/*
 * Implements the common body of a hosted view: the IGView getters answer from the ViewDescription
 * copied at construction, while data, host and face-check calls are forwarded to the derived
 * class's hooks. The face is built lazily by Face() on the first call that needs it, such as the
 * size or window handle. It is held through a QPointer, so a face deleted by its parent leaves a
 * null pointer and is rebuilt on the next request. Most calls run inside ComTry and return
 * E_POINTER for a null out pointer; GetData returns E_FAIL instead.
 */
#include "plugins/view_common/plugin_view.h"

#include "plugins/view_common/tab_chain.h"

namespace velmora::view_common {

PluginView::PluginView(const ViewDescription& description) : description_(description) {}

PluginView::~PluginView() {
  // With no face (never built, or already deleted by its parent, which clears the QPointer) there
  // is nothing to silence or delete.
  if (!face_) return;
  // The face's handlers call into the derived view, which is gone by now: silence them first.
  for (QObject* control : face_->findChildren<QObject*>()) control->blockSignals(true);
  face_->blockSignals(true);
  // QPointer does not own its widget, so the face is deleted through data(); a face still laid
  // into a dialog leaves that dialog as it goes.
  delete face_.data();
}

HRESULT PluginView::QueryInterface(const com::Guid& iid, void** out) {
  // Only a non-null default id is matched, so a description without a defaultIid does not capture
  // queries for the null guid; every other id goes to ComObject's own lookup.
  if (out && iid == description_.defaultIid && !iid.IsNull()) {
    *out = static_cast<IViewWindow*>(this);
    // The pointer handed out carries its own reference, as QueryInterface requires.
    AddRef();
    return com::S_OK;
  }
  return ComObject::QueryInterface(iid, out);
}

HRESULT PluginView::GetDisplayName(plugins::BSTR* pVal) {
  if (!pVal) return com::E_POINTER;
  return com::ComTry([&] {
    *pVal = plugins::BSTR(description_.displayName);
    return com::S_OK;
  });
}

HRESULT PluginView::NeedConfiguration(int16_t* pVal) {
  if (!pVal) return com::E_POINTER;
  *pVal = description_.needConfiguration;
  return com::S_OK;
}

HRESULT PluginView::GetID(int32_t* pVal) {
  if (!pVal) return com::E_POINTER;
  *pVal = description_.pluginId;
  return com::S_OK;
}

HRESULT PluginView::GetTimeInterval(int32_t* pVal) {
  if (!pVal) return com::E_POINTER;
  *pVal = description_.timeInterval;
  return com::S_OK;
}

HRESULT PluginView::GetOrgSize(int32_t* plX, int32_t* plY) {
  if (!plX || !plY) return com::E_POINTER;
  return com::ComTry([&] {
    // The face's real minimum counts: a face that sets its own minimum size (a template's size)
    // is cut when hosted at less, whatever its layout would prefer.
    QWidget* face = Face();
    // expandedTo takes the larger value in each dimension: a hint of 300x200, a minimum hint of
    // 250x220 and a minimum of 400x0 give 400x220.
    const QSize size = face->sizeHint().expandedTo(face->minimumSizeHint()).expandedTo(face->minimumSize());
    *plX = size.width();
    *plY = size.height();
    return com::S_OK;
  });
}

HRESULT PluginView::GetData(plugins::Variant* varValue) {
  if (!varValue) return com::E_FAIL;
  return com::ComTry([&] {
    plugins::Variant data;
    // A face that gives no record fails the call before *varValue is touched.
    if (!DataFromFace(data)) return com::E_FAIL;
    // Only an array Variant is measured: with a recordLimit of 1024, a 1025-element array fails
    // and the caller's Variant keeps its old value.
    if (data.vt == com::VT_ARRAY && data.array && data.array->data.size() > description_.recordLimit)
      return com::E_FAIL;
    *varValue = std::move(data);
    return com::S_OK;
  });
}

HRESULT PluginView::SetData(const plugins::Variant& varValue) {
  return com::ComTry([&] {
    // SettingsFromVariant gives nothing for a Variant that is not a settings record; such input is
    // dropped and the call still succeeds.
    if (const auto record = plugins::SettingsFromVariant(varValue)) DataToFace(*record);
    return com::S_OK;
  });
}

HRESULT PluginView::get_HWND(QWidget** pVal) {
  if (!pVal) return com::E_POINTER;
  return com::ComTry([&] {
    *pVal = Face();
    return com::S_OK;
  });
}

HRESULT PluginView::SetHost(IViewHost* host) {
  return com::ComTry([&] {
    // Kept as a raw pointer, so the host must detach with null before it goes away; HostAttached
    // runs after host_ is set, so the derived view can use Host() at once.
    host_ = host;
    if (host_) HostAttached();
    return com::S_OK;
  });
}

HRESULT PluginView::PutInterfaceList(std::string_view text) {
  return com::ComTry([&] {
    // A null text has a null data(), which is how it is told apart from an empty text; an empty
    // text is still passed on.
    if (text.data()) InterfaceListArrived(text);
    return com::S_OK;
  });
}

HRESULT PluginView::CheckFace() {
  // S_FALSE rather than an error code lets the host keep its dialog open without treating the
  // check as a failure.
  return com::ComTry([&] { return FaceComplete() ? com::S_OK : com::S_FALSE; });
}

QWidget* PluginView::Face() {
  if (!face_) {
    face_ = CreateFace();
    // The Tab order is fixed once, right after building, from the order the controls stand in the
    // layout.
    ChainTabsInLayoutOrder(face_);
  }
  return face_.data();
}

}  // namespace velmora::view_common
