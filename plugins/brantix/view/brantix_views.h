/*
 * Declares one creation function per Brantix view class; the module's class table names each one,
 * and the test reaches them through that table.
 */
#pragma once
// The Brantix library's views: their creation functions, one per view class.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::brantix {

// Each function takes the requested interface id and an out pointer for the created view and
// returns an HRESULT.
com::HRESULT CreateDynamView(const com::Guid& iid, void** out);
com::HRESULT CreateDynupView(const com::Guid& iid, void** out);
com::HRESULT CreateDnsExitView(const com::Guid& iid, void** out);
com::HRESULT CreateEuroDynDnsView(const com::Guid& iid, void** out);
com::HRESULT CreateWin2000View(const com::Guid& iid, void** out);
com::HRESULT CreateGnuDIP2View(const com::Guid& iid, void** out);
com::HRESULT CreateGenGnuDIPView(const com::Guid& iid, void** out);
com::HRESULT CreateDipDNSView(const com::Guid& iid, void** out);
com::HRESULT CreateDyFiView(const com::Guid& iid, void** out);

}  // namespace velmora::brantix
