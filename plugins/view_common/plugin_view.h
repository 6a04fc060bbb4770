#pragma once
// Plug-in views: the part of a plug-in that the console hosts so that the administrator can edit
// a plug-in item's settings record in the plug-in's own face. A view is a class of a view module
// (SourceView.so ...), created by its ProgID like a worker, answering IGView (name, id, size,
// settings in and out) and IViewWindow (its face, a QWidget, and the link to its host).
//
// How a host uses a view:
//
//   com::ComPtr<plugins::IGView> view = view_common::CreateView("Source.Local");   // view_activation.h
//   int32_t width = 0, height = 0;
//   view->GetOrgSize(&width, &height);             // the face's natural size in pixels
//   QWidget* face = view_common::ViewFace(view.Get());   // the face; lay it into the dialog
//   dialogLayout->addWidget(face);
//   view_common::AttachHost(view.Get(), &myHost);        // only where the host can answer requests
//   view->SetData(plugins::SettingsToVariant(storedBytes));   // when the item holds settings
//   ... the administrator edits the face ...
//   if (!view_common::FaceComplete(view.Get())) ... keep the dialog open ...   // on OK:
//   plugins::Variant data;
//   if (FAILED(view->GetData(&data))) ... end as if cancelled ...
//   if (auto bytes = plugins::StoredSettingsBytes(data)) storedBytes = *bytes;
//   view_common::AttachHost(view.Get(), nullptr);        // before the host goes away
//   view.Reset();                                  // releasing the view deletes its face
//
// The face belongs to the view: releasing the last reference deletes it, also when the host has
// laid it into a dialog (it then leaves the dialog). A host that deletes the face's parent first
// merely leaves the view without a face until it is asked for one again. Everything here runs on
// the console's user-interface thread; views start no threads.
//
// A host implements IViewHost to answer what a view may ask of it: today the local-interface
// view's request for the service machine's interface list, answered with
// IViewWindow::PutInterfaceList (at once or later), or not at all when the host holds no list.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "platform/com/unknown.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"

namespace velmora::view_common {

using com::HRESULT;

struct IViewWindow;

// What a hosted view may ask of its host.
class IViewHost {
 public:
  // The view asks for the service machine's interface list (one line per interface: the
  // description, a tab and the physical address in hexadecimal). The host answers by calling
  // view->PutInterfaceList, during this call or later while the view lives, or not at all.
  virtual void RequestInterfaceList(IViewWindow* view) = 0;

 protected:
  ~IViewHost() = default;
};

// The window side of a view. A view also answers its class's own default interface id (such as
// IRemote's) with this interface.
struct IViewWindow : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{4B7EF41F-532E-4227-8974-87EDEAB49392}");
  // The view's face, created on first use; E_POINTER for a null out pointer.
  virtual HRESULT get_HWND(QWidget** pVal) = 0;
  // The host that the view may ask for things; null detaches it. A view that needs something of
  // its host asks as soon as a host is attached.
  virtual HRESULT SetHost(IViewHost* host) = 0;
  // The interface list that the host answers with; the view copies what it keeps. A null text is
  // ignored.
  virtual HRESULT PutInterfaceList(std::string_view text) = 0;
  // Whether the face's values can be taken as they stand: S_OK; S_FALSE after the view said what
  // is wrong and gave the field the focus, so that the host keeps its dialog open (a typed value
  // is never changed on its way to the record, typed_value.h).
  virtual HRESULT CheckFace() = 0;

 protected:
  ~IViewWindow() = default;
};

// What a view class states about itself.
struct ViewDescription {
  std::string_view displayName;     // GetDisplayName: the name the console lists the plug-in by
  int32_t pluginId = 0;             // GetID: equal to its worker's
  int16_t needConfiguration = 1;    // NeedConfiguration
  int32_t timeInterval = 0;         // GetTimeInterval: seconds, IP sources only
  com::Guid defaultIid;             // the class's default interface, answered with IViewWindow
  size_t recordLimit = 1024;        // GetData fails rather than hand out a longer record
};

// The common body of every view: IGView and IViewWindow over a face built by the derived class.
// A derived class builds its face, fills it from a settings record and builds a record from it.
class PluginView : public com::ComObject<plugins::IGView, IViewWindow> {
 public:
  HRESULT QueryInterface(const com::Guid& iid, void** out) override;

  // IGView
  HRESULT GetDisplayName(plugins::BSTR* pVal) override;
  HRESULT NeedConfiguration(int16_t* pVal) override;
  HRESULT GetID(int32_t* pVal) override;
  HRESULT GetTimeInterval(int32_t* pVal) override;
  HRESULT GetOrgSize(int32_t* plX, int32_t* plY) override;
  // E_FAIL for a null out pointer, when the face gives no record, or when the record would be
  // longer than the view's limit; the Variant is left as it was then.
  HRESULT GetData(plugins::Variant* varValue) override;
  // Only a settings record (type word 0x2000 with its array) reaches the face; any other Variant
  // is ignored. Always S_OK.
  HRESULT SetData(const plugins::Variant& varValue) override;

  // IViewWindow
  HRESULT get_HWND(QWidget** pVal) override;
  HRESULT SetHost(IViewHost* host) override;
  HRESULT PutInterfaceList(std::string_view text) override;
  HRESULT CheckFace() override;

 protected:
  explicit PluginView(const ViewDescription& description);
  ~PluginView() override;

  // Builds the face with its controls, texts and defaults; the view owns it. Tab goes through
  // its controls in the order they stand in its layout (tab_chain.h).
  virtual QWidget* CreateFace() = 0;
  // The face's settings as the Variant GetData hands out (a record from plugins::SettingsWriter
  // or the view's own record code), or false when the view has none to give.
  virtual bool DataFromFace(plugins::Variant& out) = 0;
  // Fills the face from a settings record.
  virtual void DataToFace(std::span<const uint8_t> record) = 0;
  // A host was attached (not null).
  virtual void HostAttached() {}
  // The host's interface list arrived.
  virtual void InterfaceListArrived(std::string_view /*text*/) {}
  // False, after the face said what is wrong, when a typed value cannot be taken as it stands.
  virtual bool FaceComplete() { return true; }

  // The face, created on first use.
  QWidget* Face();
  IViewHost* Host() const { return host_; }

 private:
  ViewDescription description_;
  QPointer<QWidget> face_;
  IViewHost* host_ = nullptr;
};

}  // namespace velmora::view_common
