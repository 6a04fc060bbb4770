#pragma once
// The interfaces between the service or the console and the plug-ins. Every plug-in is a pair:
// a worker that the service drives through IIPSource, IIPUpdate or INotif, and a view that the
// console hosts through IGView. Texts that cross these interfaces are UTF-8 strings owned by
// the side that holds them; settings travel as a byte-array Variant (see settings_record.h).

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace velmora::plugins {

using com::BSTR;
using com::HRESULT;
using com::Variant;

struct IGView : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{528B0824-F961-4FE4-8FA3-00B4BEA90B11}");
  virtual HRESULT GetDisplayName(BSTR* pVal) = 0;
  virtual HRESULT NeedConfiguration(int16_t* pVal) = 0;
  virtual HRESULT GetID(int32_t* pVal) = 0;
  // E_FAIL when the view has no settings to give.
  virtual HRESULT GetData(Variant* varValue) = 0;
  virtual HRESULT SetData(const Variant& varValue) = 0;
  // IP sources: the smallest detection interval in seconds; others 0.
  virtual HRESULT GetTimeInterval(int32_t* pVal) = 0;
  virtual HRESULT GetOrgSize(int32_t* plX, int32_t* plY) = 0;

 protected:
  ~IGView() = default;
};

struct IIPSource : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{B0C373F7-8AC3-4E67-B00F-D45B3D50FBA4}");
  virtual HRESULT GetID(int32_t* pVal) = 0;
  virtual HRESULT GetErrorMessage(BSTR* pVal) = 0;
  virtual HRESULT SetProxy(const BSTR& bstrProxy) = 0;
  virtual HRESULT SetData(const Variant& varValue) = 0;
  // The address found, as text; a failure code when none was found.
  virtual HRESULT DoEntryPoint(BSTR* bstrIPAdress) = 0;
  virtual HRESULT InitData() = 0;

 protected:
  ~IIPSource() = default;
};

struct IIPUpdate : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{8A11CC4E-0CE3-43EE-B2D0-AEBCB3B7B650}");
  virtual HRESULT GetID(int32_t* pVal) = 0;
  virtual HRESULT GetErrorMessage(BSTR* pVal) = 0;
  // An UpdateStatus.
  virtual HRESULT GetErrorStatus(int16_t* pVal) = 0;
  virtual HRESULT SetProxy(const BSTR& bstrProxy) = 0;
  virtual HRESULT SetData(const Variant& varValue) = 0;
  virtual HRESULT DoEntryPoint(const BSTR& bstrIPAdress) = 0;
  virtual HRESULT InitData() = 0;

 protected:
  ~IIPUpdate() = default;
};

struct INotif : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{82850531-75FC-4B0A-B1DE-9458203A4B12}");
  virtual HRESULT GetID(int32_t* pVal) = 0;
  virtual HRESULT GetErrorMessage(BSTR* pVal) = 0;
  virtual HRESULT SetProxy(const BSTR& bstrProxy) = 0;
  virtual HRESULT SetData(const Variant& varValue) = 0;
  // The event's datum, the item's name (either may be empty) and the event code.
  virtual HRESULT DoEntryPoint(const BSTR& bstrData, const BSTR& bstrHost, int16_t notifEvent) = 0;
  virtual HRESULT InitData() = 0;

 protected:
  ~INotif() = default;
};

// The default interface of the e-mail notifier's worker.
struct ISMTP : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{61B39EFE-7405-4EF0-94CE-767CA2D60C3F}");
  virtual HRESULT SetFromAddress(const BSTR& bstrFName, const BSTR& bstrFAddress) = 0;
  virtual HRESULT SetToAddress(const BSTR& bstrTName, const BSTR& bstrTAddress) = 0;
  virtual HRESULT SetSubject(const BSTR& bstrSubject) = 0;
  virtual HRESULT SetMessage(const BSTR& bstrMessage, const BSTR& bstrFooter) = 0;
  virtual HRESULT AddBCCAddress(const BSTR& bstrName, const BSTR& bstrAddress) = 0;
  virtual HRESULT AddCCAddress(const BSTR& bstrName, const BSTR& bstrAddress) = 0;
  virtual HRESULT SendEmail(const BSTR& bstrUserAuth, const BSTR& bstrPasswordAuth, int16_t* pVal) = 0;
  virtual HRESULT SetSMTPServer(const BSTR& bstrSMTPServ) = 0;

 protected:
  ~ISMTP() = default;
};

}  // namespace velmora::plugins
