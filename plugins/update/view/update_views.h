#pragma once
// The views of the Update library's providers, one creation function each.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

com::HRESULT CreateDynDnsCustomView(const com::Guid& iid, void** out);
com::HRESULT CreateDynDnsStaticView(const com::Guid& iid, void** out);
com::HRESULT CreateDynDnsDynamicView(const com::Guid& iid, void** out);
com::HRESULT CreateChangeIPView(const com::Guid& iid, void** out);
com::HRESULT CreateEasyDnsView(const com::Guid& iid, void** out);
com::HRESULT CreateConstanttimeView(const com::Guid& iid, void** out);
com::HRESULT CreateDnsParkView(const com::Guid& iid, void** out);
com::HRESULT CreateZoneEditView(const com::Guid& iid, void** out);
com::HRESULT CreateRegFishView(const com::Guid& iid, void** out);
com::HRESULT CreateSitelutionsView(const com::Guid& iid, void** out);
com::HRESULT CreateDnsWidgeXView(const com::Guid& iid, void** out);
com::HRESULT CreateDnsMadeEasyView(const com::Guid& iid, void** out);
com::HRESULT CreateGenericView(const com::Guid& iid, void** out);

}  // namespace velmora::update
