/*
 * Holds only constants and member-less interface types, so every module that includes it gets the
 * same values and has nothing to link. The pairs table ties each plug-in id to the names its
 * worker and view are registered under. The three Guid groups below list the providers in the same
 * order, so a provider's worker class id, view class id and view interface sit at the same
 * position in each group. The view module registers its classes with these ids and names, and the
 * tests compare what each view reports against them.
 */
#pragma once
// The Solvane plug-in library's identifiers: its application id, and the class ids, class names
// and default interfaces of its eight provider pairs (a worker that the service drives through
// IIPUpdate, a view that the console hosts through IGView). The worker module (Solvane.so), the
// view module and the tests all take them from here.

#include <cstdint>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/common/plugin_ids.h"

namespace velmora::solvane {

// The name the view module gives its ModuleInfo, alongside kSolvaneAppId.
inline constexpr const char* kLibraryName = "Solvane";
inline constexpr com::Guid kSolvaneAppId = com::Guid::Literal("{1277B2BA-079B-4D41-A35D-8ECADC12E166}");

// The pairs, in PluginId order.
using plugins::ProviderPair;
// The order matters: the tests expect the views' plug-in ids to run from 23 to 30 in exactly this
// order. The DtDNS and No-IP view names have no "View" suffix. They must still match the names the
// view module registers and the prog ids the tests create ("Solvane.DtDNS", "Solvane.NoIP").
inline constexpr ProviderPair kProviderPairs[] = {
    {plugins::kBLRF, "BLRFObj", "BLRFView"},
    {plugins::kWWDNS, "WWDNSObj", "WWDNSView"},
    {plugins::kDtDNS, "DtDNSObj", "DtDNS"},
    {plugins::kStaticCling, "StaticClingObj", "StaticClingView"},
    {plugins::kDomain, "domainObj", "domainView"},
    {plugins::kNoIP, "NoIPObj", "NoIP"},
    {plugins::kRimu, "RimuObj", "RimuView"},
    {plugins::kOds, "OdsObj", "OdsView"},
};

// Workers.
inline constexpr com::Guid kBLRFObjClsid = com::Guid::Literal("{8061ED49-240D-4ACD-BD47-DD3EFF71BE2D}");
inline constexpr com::Guid kWWDNSObjClsid = com::Guid::Literal("{058E170F-EBA1-49F6-9E47-C288322467B6}");
inline constexpr com::Guid kDtDNSObjClsid = com::Guid::Literal("{67C1C7C6-5156-41F7-BC96-120075C3786A}");
inline constexpr com::Guid kStaticClingObjClsid = com::Guid::Literal("{67B911FB-C68E-4180-9B6B-699F3DA22BB5}");
inline constexpr com::Guid kdomainObjClsid = com::Guid::Literal("{C002A61B-E748-4B81-843C-89BBCEB27686}");
inline constexpr com::Guid kNoIPObjClsid = com::Guid::Literal("{15436D8F-8BA7-49F5-8A7B-A7F9D3D5FBC4}");
inline constexpr com::Guid kRimuObjClsid = com::Guid::Literal("{943CC62F-D780-4337-8819-ED721B843019}");
inline constexpr com::Guid kOdsObjClsid = com::Guid::Literal("{F9C83EBE-0F8B-4ED1-98CB-9F21EDF713D8}");

// Views.
inline constexpr com::Guid kBLRFViewClsid = com::Guid::Literal("{63C00098-478F-4803-9A83-EF94E178C55A}");
// Each view class id appears in the view module's kClasses with its creation function. kDtDNSClsid
// and kNoIPClsid follow the shorter view names of those two pairs.
inline constexpr com::Guid kWWDNSViewClsid = com::Guid::Literal("{E39BBB36-C331-489E-B35A-F10E88C627F0}");
inline constexpr com::Guid kDtDNSClsid = com::Guid::Literal("{09E616F3-5B31-4097-95F6-14B4BD4C4607}");
inline constexpr com::Guid kStaticClingViewClsid = com::Guid::Literal("{9DCC3D36-EBC8-4940-98F2-D00C9DB93FE4}");
inline constexpr com::Guid kdomainViewClsid = com::Guid::Literal("{4F86C12D-407F-440F-923C-EE19401B26F6}");
inline constexpr com::Guid kNoIPClsid = com::Guid::Literal("{45005757-036D-4A39-9C8D-38511B5AB2B1}");
inline constexpr com::Guid kRimuViewClsid = com::Guid::Literal("{5A233588-A179-48F2-985D-10D174D74E17}");
inline constexpr com::Guid kOdsViewClsid = com::Guid::Literal("{117499DC-B0C9-4D38-AB01-9C7DC2548C1C}");

// The views' default interfaces (each with the one property HWND).
inline constexpr com::Guid kIBLRFViewIid = com::Guid::Literal("{0D4D29B9-434F-4365-B350-721A003EABFE}");
// Each goes into the matching view's description as its interface id, and the tests expect the
// created view to report that same id.
inline constexpr com::Guid kIWWDNSViewIid = com::Guid::Literal("{2CBDB1DA-143F-4DED-B76A-4E8C604EEA69}");
inline constexpr com::Guid kIDtDNSIid = com::Guid::Literal("{E6E0388A-4C5A-4EF7-BA16-83B990DA4A4F}");
inline constexpr com::Guid kIStaticClingViewIid = com::Guid::Literal("{DDF03DF5-9650-48C1-8DA7-39B9A0DB4326}");
inline constexpr com::Guid kIdomainViewIid = com::Guid::Literal("{2D1C231D-9F05-45E8-8AC2-A3F727D8AA24}");
inline constexpr com::Guid kINoIPIid = com::Guid::Literal("{79ED27EE-04E3-417C-BB99-968D56DF9A22}");
inline constexpr com::Guid kIRimuViewIid = com::Guid::Literal("{8B5F68AD-079C-48B0-8063-D96359644528}");
inline constexpr com::Guid kIOdsViewIid = com::Guid::Literal("{EADDD4D4-EB3D-4D5D-A36A-75CD02066A63}");

// The workers' default interfaces, which have no members of their own.
#define VELMORA_SOLVANE_WORKER_INTERFACE(Name, iid)          \
  struct Name : com::IUnknown {                              \
    static constexpr com::Guid kIid = com::Guid::Literal(iid); \
                                                             \
   protected:                                                \
    ~Name() = default;                                       \
  };
// Each expansion gives a struct derived from com::IUnknown whose only addition is the static kIid.
// The protected destructor stops code from deleting an object through a pointer to one of these
// interfaces.
VELMORA_SOLVANE_WORKER_INTERFACE(IBLRFObj, "{B1D4F934-71E4-4BA2-AAB2-0F9B46807B16}")
VELMORA_SOLVANE_WORKER_INTERFACE(IWWDNSObj, "{CFE71A50-DBBD-4619-96C0-9A3C839ED584}")
VELMORA_SOLVANE_WORKER_INTERFACE(IDtDNSObj, "{A10D3C69-7827-4B61-94C6-46FC62F18A96}")
VELMORA_SOLVANE_WORKER_INTERFACE(IStaticClingObj, "{0A08BD18-AB8B-4E39-9BC3-B291F7ACF037}")
VELMORA_SOLVANE_WORKER_INTERFACE(IdomainObj, "{6F2B093C-DB46-4954-94E0-77BA73CF28AF}")
VELMORA_SOLVANE_WORKER_INTERFACE(INoIPObj, "{9CC119BC-612F-453F-8C1B-A381638D27F4}")
VELMORA_SOLVANE_WORKER_INTERFACE(IRimuObj, "{2B86BCF1-0244-4E29-9F15-21443BB9F5A3}")
VELMORA_SOLVANE_WORKER_INTERFACE(IOdsObj, "{EBBAB270-AC54-48EA-844C-8D833DB7593E}")
#undef VELMORA_SOLVANE_WORKER_INTERFACE

}  // namespace velmora::solvane
