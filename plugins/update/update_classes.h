/*
 * Holds the Update library's fixed identifiers: its name, its application id, the table of its
 * thirteen provider pairs, the worker and view class ids, the views' interface ids, and the worker
 * interfaces that a macro declares. Everything is inline constexpr, so every module that includes
 * this header sees the same values without a separate definition to link. The class-id and
 * interface-id lists below run in the same provider order as kProviderPairs, from DynDns Custom
 * through Generic.
 */
#pragma once
// The Update plug-in library's identifiers: its application id, and the class ids, class names
// and default interfaces of its thirteen provider pairs (a worker that the service drives
// through IIPUpdate, a view that the console hosts through IGView). The worker module
// (Update.so), the view module and the tests all take them from here.

#include <cstdint>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/common/plugin_ids.h"

namespace velmora::update {

inline constexpr const char* kLibraryName = "Update";
// Application id of the Update library, kept apart from the per-provider class ids.
inline constexpr com::Guid kUpdateAppId = com::Guid::Literal("{35CED242-FA0F-4E92-9442-E3CA76CE9C72}");

// The pairs, in PluginId order.
using plugins::ProviderPair;
// Each entry ties a plugin id to its worker class name and its view class name. DnsWidge breaks
// the "Obj" pattern: its worker is "DnsWidge" and its view "DnsWidgeX", matching kDnsWidgeClsid
// and kDnsWidgeXClsid below. A name therefore cannot be derived by adding or removing a suffix; it
// has to be taken from this table.
inline constexpr ProviderPair kProviderPairs[] = {
    {plugins::kDynDnsCustom, "DynDnsCustomObj", "DynDnsCustom"},
    {plugins::kDynDnsStatic, "DynDnsStaticObj", "DynDnsStatic"},
    {plugins::kDynDnsDynamic, "DynDnsDynamicObj", "DynDnsDynamic"},
    {plugins::kChangeIP, "ChangeIPObj", "ChangeIP"},
    {plugins::kRegFish, "RegFishObj", "RegFish"},
    {plugins::kEasyDns, "EasyDnsObj", "EasyDns"},
    {plugins::kSitelutions, "SitelutionsObj", "Sitelutions"},
    {plugins::kDnsWidge, "DnsWidge", "DnsWidgeX"},
    {plugins::kConstanttime, "ConstanttimeObj", "Constanttime"},
    {plugins::kDnsPark, "DnsParkObj", "DnsPark"},
    {plugins::kZoneEdit, "ZoneEditObj", "ZoneEdit"},
    {plugins::kDnsMadeEasy, "DnsMadeEasyObj", "DnsMadeEasy"},
    {plugins::kGeneric, "GenericObj", "Generic"},
};

// Workers.
inline constexpr com::Guid kDynDnsCustomObjClsid = com::Guid::Literal("{EAEFC2A9-EA96-4EE1-A18E-BCAA9C209045}");
inline constexpr com::Guid kDynDnsStaticObjClsid = com::Guid::Literal("{2AC8D5BF-8604-4B55-BC6B-21D1D598D2FD}");
inline constexpr com::Guid kDynDnsDynamicObjClsid = com::Guid::Literal("{E07C1C58-C9D7-4DAD-8BF2-2789F0340D85}");
inline constexpr com::Guid kChangeIPObjClsid = com::Guid::Literal("{337028A0-18E7-4532-85FC-B9C0B5E64F36}");
inline constexpr com::Guid kRegFishObjClsid = com::Guid::Literal("{6B6F557E-38E1-4DC4-9610-6F88E2B5112D}");
inline constexpr com::Guid kEasyDnsObjClsid = com::Guid::Literal("{DD88E4B2-2110-488F-BE79-CDBBF98F7CA2}");
inline constexpr com::Guid kSitelutionsObjClsid = com::Guid::Literal("{6192A887-D63F-4E54-9E3F-5588AB1B3F0F}");
// The DnsWidge worker's id, named without the "Obj" suffix the others carry.
inline constexpr com::Guid kDnsWidgeClsid = com::Guid::Literal("{3ADCBB85-D216-4A95-89B6-21F0ABF77E25}");
inline constexpr com::Guid kConstanttimeObjClsid = com::Guid::Literal("{3079ED07-584B-4B54-819B-138135F74C05}");
inline constexpr com::Guid kDnsParkObjClsid = com::Guid::Literal("{8496E330-DF87-4B07-8BD7-E1570F40F37D}");
inline constexpr com::Guid kZoneEditObjClsid = com::Guid::Literal("{60DD2A46-3C51-446C-9AD6-AF67160EDBA3}");
inline constexpr com::Guid kDnsMadeEasyObjClsid = com::Guid::Literal("{2BA9F65B-1033-40EC-9799-74164BE1A13D}");
inline constexpr com::Guid kGenericObjClsid = com::Guid::Literal("{F190F1AA-BBB8-4497-BB19-2C5756700500}");

// Views.
inline constexpr com::Guid kDynDnsCustomClsid = com::Guid::Literal("{337262A7-75F8-4172-9320-0A16CFFA05EE}");
// View class ids follow in the same provider order as the worker ids above.
inline constexpr com::Guid kDynDnsStaticClsid = com::Guid::Literal("{64A75D82-63A1-414F-B458-3E00B22029B7}");
inline constexpr com::Guid kDynDnsDynamicClsid = com::Guid::Literal("{164B8CBB-EBCE-45C8-AFC6-C85E74CEBA65}");
inline constexpr com::Guid kChangeIPClsid = com::Guid::Literal("{9D3F5F32-B9C7-4A8F-B79B-E57A8C7F2ED9}");
inline constexpr com::Guid kRegFishClsid = com::Guid::Literal("{7568D42E-9903-45D6-98F6-29B12F5780B8}");
inline constexpr com::Guid kEasyDnsClsid = com::Guid::Literal("{47F52A40-9109-45A2-84DF-2DBAD47B9792}");
inline constexpr com::Guid kSitelutionsClsid = com::Guid::Literal("{5CCAD1C8-35C9-4EC0-9994-A95B99313BB1}");
// The DnsWidge view's id, named after its view class "DnsWidgeX".
inline constexpr com::Guid kDnsWidgeXClsid = com::Guid::Literal("{CE5BCA56-557E-43E4-A909-546EC487648F}");
inline constexpr com::Guid kConstanttimeClsid = com::Guid::Literal("{2A29C69A-9338-4BC5-9951-785C45819E95}");
inline constexpr com::Guid kDnsParkClsid = com::Guid::Literal("{677C4E2B-7E52-412D-A455-22DBC8083703}");
inline constexpr com::Guid kZoneEditClsid = com::Guid::Literal("{44845612-9224-430E-B517-8C190F37FE1F}");
inline constexpr com::Guid kDnsMadeEasyClsid = com::Guid::Literal("{25E8F684-11A9-4279-82F0-0E8156593864}");
inline constexpr com::Guid kGenericClsid = com::Guid::Literal("{D34C7E7F-A4C0-400C-A36A-C83D88505804}");

// The views' default interfaces (each with the one property HWND).
inline constexpr com::Guid kIDynDnsCustomIid = com::Guid::Literal("{A76B2CB5-38C7-45AC-BE64-CCCC9804F64C}");
// Interface ids of the views, one per provider, in the same order.
inline constexpr com::Guid kIDynDnsStaticIid = com::Guid::Literal("{64D12A7F-56A8-4C11-9F29-3A4D3A98D4DF}");
inline constexpr com::Guid kIDynDnsDynamicIid = com::Guid::Literal("{78FC6454-5AFD-4A0E-A441-E80508C8846E}");
inline constexpr com::Guid kIChangeIPIid = com::Guid::Literal("{B25E321D-75B2-43AD-8E92-5EAC324CDA4A}");
inline constexpr com::Guid kIRegFishIid = com::Guid::Literal("{93177DE4-42EC-4454-A51B-AEA0C7351896}");
inline constexpr com::Guid kIEasyDnsIid = com::Guid::Literal("{56F839C0-8624-489B-9B81-E831C931F013}");
inline constexpr com::Guid kISitelutionsIid = com::Guid::Literal("{CA21D0A4-B01A-4BF3-B5D7-6966F6D94484}");
inline constexpr com::Guid kIDnsWidgeXIid = com::Guid::Literal("{B5C55D6B-B863-4A7C-AC09-07C478745174}");
inline constexpr com::Guid kIConstanttimeIid = com::Guid::Literal("{E1CC9DEA-6937-4FD3-B0C1-C6DD007E0B50}");
inline constexpr com::Guid kIDnsParkIid = com::Guid::Literal("{450EA7B2-C8BA-4C5D-9EB9-D452D2E9885C}");
inline constexpr com::Guid kIZoneEditIid = com::Guid::Literal("{804BD68C-000E-43F1-AA08-992A11E1F6BF}");
inline constexpr com::Guid kIDnsMadeEasyIid = com::Guid::Literal("{74C47C3E-56C7-4D0E-B674-54D521BF85DD}");
inline constexpr com::Guid kIGenericIid = com::Guid::Literal("{4F0D9766-9226-4C7D-8E43-314DD14288A2}");

// The workers' default interfaces, which have no members of their own.
#define VELMORA_UPDATE_WORKER_INTERFACE(Name, iid)           \
  struct Name : com::IUnknown {                              \
    static constexpr com::Guid kIid = com::Guid::Literal(iid); \
                                                             \
   protected:                                                \
    ~Name() = default;                                       \
  };
// Each expansion declares an interface struct that derives from com::IUnknown and carries its id
// as the static kIid. The protected destructor stops code from deleting an object through a
// pointer to the interface type.
VELMORA_UPDATE_WORKER_INTERFACE(IDynDnsCustomObj, "{0E5BC2B6-A4FA-47FC-9566-2821970EC851}")
VELMORA_UPDATE_WORKER_INTERFACE(IDynDnsStaticObj, "{3D13B6FE-1EBF-4CD8-BD2F-6CD8110C7BBE}")
VELMORA_UPDATE_WORKER_INTERFACE(IDynDnsDynamicObj, "{9ED5D075-7BEA-46B1-A19E-A3854AD542C1}")
VELMORA_UPDATE_WORKER_INTERFACE(IChangeIPObj, "{A370A0FC-D6D9-4DA6-85FA-3E84D6BD5652}")
VELMORA_UPDATE_WORKER_INTERFACE(IRegFishObj, "{0B83F8A4-6FB2-4CD7-AE33-6002930E4E0B}")
VELMORA_UPDATE_WORKER_INTERFACE(IEasyDnsObj, "{F0F4BD60-A823-4C77-8230-F73BA585CAB8}")
VELMORA_UPDATE_WORKER_INTERFACE(ISitelutionsObj, "{DD7852D3-8124-4F97-91A9-602F96C24280}")
VELMORA_UPDATE_WORKER_INTERFACE(IDnsWidge, "{D70E50D5-B426-487D-A36F-0F8E3C6B2666}")
VELMORA_UPDATE_WORKER_INTERFACE(IConstanttimeObj, "{8A5B5075-A130-4E0E-84F7-8537D963699D}")
VELMORA_UPDATE_WORKER_INTERFACE(IDnsParkObj, "{5DDB83A1-4B63-4946-9D5F-091DEF7A7E6D}")
VELMORA_UPDATE_WORKER_INTERFACE(IZoneEditObj, "{BBA1AC2B-49DB-49B8-B9E5-A9CEB1D99991}")
VELMORA_UPDATE_WORKER_INTERFACE(IDnsMadeEasyObj, "{F04B90AB-B78B-49E1-8B43-107DB76F550D}")
VELMORA_UPDATE_WORKER_INTERFACE(IGenericObj, "{CDC9E18D-640C-4EDA-A71B-151868A4B3B3}")
#undef VELMORA_UPDATE_WORKER_INTERFACE

}  // namespace velmora::update
