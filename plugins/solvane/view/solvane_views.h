#pragma once
// The Solvane library's views: their creation functions, one per view class.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::solvane {

com::HRESULT CreateBLRFView(const com::Guid& iid, void** out);
com::HRESULT CreateWWDNSView(const com::Guid& iid, void** out);
com::HRESULT CreateDtDNSView(const com::Guid& iid, void** out);
com::HRESULT CreateStaticClingView(const com::Guid& iid, void** out);
com::HRESULT CreateDomainView(const com::Guid& iid, void** out);
com::HRESULT CreateNoIPView(const com::Guid& iid, void** out);
com::HRESULT CreateRimuView(const com::Guid& iid, void** out);
com::HRESULT CreateOdsView(const com::Guid& iid, void** out);

}  // namespace velmora::solvane
