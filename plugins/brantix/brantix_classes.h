/*
 * Declares constants only: the library's name and application id, a table that pairs each plug-in
 * id with a worker class name and a view class name, and one id per worker class, per view class
 * and per interface. In each table row the first name matches the worker constants ("DynamObj" and
 * kDynamObjClsid) and the second matches the view constants ("Dynam" and kDynamClsid). So a
 * constant whose name lacks "Obj" or "View" can belong to either side, and only its section tells
 * which. Each id group keeps the table's order, so a pair's constants sit at the same position in
 * every group. The worker interfaces come from a macro that is undefined again before the
 * namespace closes.
 */
#pragma once
// The Brantix plug-in library's identifiers: its application id, and the class ids, class names
// and default interfaces of its nine provider pairs (a worker that the service drives through
// IIPUpdate, a view that the console hosts through IGView). The worker module (Brantix.so), the
// view module and the tests all take them from here.

#include <cstdint>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/common/plugin_ids.h"

namespace velmora::brantix {

// Being inline constexpr, this is one object shared by every translation unit that includes the
// header.
inline constexpr const char* kLibraryName = "Brantix";
// An id is fixed text: changing it makes the library answer to a different id from anything
// already holding the old one.
inline constexpr com::Guid kBrantixAppId = com::Guid::Literal("{29D23F9A-0FB3-4129-B159-65354EA30C79}");

// The pairs, in PluginId order.
using plugins::ProviderPair;
// The array's length comes from its initialiser, one row per worker-view pair. A new pair needs a
// row here and a constant at the same position in each group below.
inline constexpr ProviderPair kProviderPairs[] = {
    {plugins::kDynam, "DynamObj", "Dynam"},
    {plugins::kDynup, "DynupObj", "Dynup"},
    {plugins::kDnsExit, "DnsExit", "DnsExitView"},
    {plugins::kEuroDynDns, "EuroDynDnsObj", "EuroDynDns"},
    {plugins::kWin2000, "Win2000Obj", "Win2000"},
    {plugins::kGnuDIP2, "GnuDIP2Obj", "GnuDIP2View"},
    {plugins::kGenGnuDIP, "GenGnuDIPObj", "GenGnuDIPView"},
    {plugins::kDipDNS, "DipDNSObj", "DipDNS"},
    {plugins::kDyFi, "DyFi", "DyFiView"},
};

// Workers.
inline constexpr com::Guid kDynamObjClsid = com::Guid::Literal("{64D8EF32-F787-4C83-AC2F-2EC2315DCC2F}");
inline constexpr com::Guid kDynupObjClsid = com::Guid::Literal("{3D0BB46F-F93B-44F7-93C3-050F5C16FDF3}");
// This is a worker even without "Obj": its class name is "DnsExit", and its view is "DnsExitView".
inline constexpr com::Guid kDnsExitClsid = com::Guid::Literal("{6E932543-652D-4895-BF8A-68567292710D}");
inline constexpr com::Guid kEuroDynDnsObjClsid = com::Guid::Literal("{03B5E159-9DA2-4692-81C6-132BE55BA9E8}");
inline constexpr com::Guid kWin2000ObjClsid = com::Guid::Literal("{83E28D60-7798-4059-9989-EF9C48327476}");
inline constexpr com::Guid kGnuDIP2ObjClsid = com::Guid::Literal("{C9044969-283C-4F43-8675-D27AE602A1CD}");
inline constexpr com::Guid kGenGnuDIPObjClsid = com::Guid::Literal("{ECA41D6C-6562-44F3-874F-C769EE58E5D0}");
inline constexpr com::Guid kDipDNSObjClsid = com::Guid::Literal("{48A31E7D-44A6-4447-A885-E8DBB1971AAB}");
// This is also a worker without "Obj": its class name is "DyFi", and its view takes "DyFiView".
inline constexpr com::Guid kDyFiClsid = com::Guid::Literal("{0AE48474-2F1F-4449-82DC-B847ED0632C9}");

// Views.
inline constexpr com::Guid kDynamClsid = com::Guid::Literal("{BF2163B0-2C2F-4671-AC90-E0B733EDB38F}");
// Here a name without a suffix is a view's: kDynupClsid pairs with the worker kDynupObjClsid, just
// as kDynamClsid pairs with kDynamObjClsid.
inline constexpr com::Guid kDynupClsid = com::Guid::Literal("{52C3F3BB-7193-448E-B069-B09EB1DB1B6A}");
inline constexpr com::Guid kDnsExitViewClsid = com::Guid::Literal("{B89478D8-2D46-4E46-806F-1211C1322DB6}");
inline constexpr com::Guid kEuroDynDnsClsid = com::Guid::Literal("{C17BE29B-5A58-440F-AF22-15055C8E1596}");
inline constexpr com::Guid kWin2000Clsid = com::Guid::Literal("{5EE49DA6-E9DD-469C-B831-D667EFCFFCCF}");
inline constexpr com::Guid kGnuDIP2ViewClsid = com::Guid::Literal("{93294134-CC18-4826-8C23-EE44338EC506}");
inline constexpr com::Guid kGenGnuDIPViewClsid = com::Guid::Literal("{8E0C2ED1-5F31-49CD-B3D2-11CA4CADA6A5}");
inline constexpr com::Guid kDipDNSClsid = com::Guid::Literal("{6E362CDD-3B6B-4852-9B1C-1B725DC60A84}");
inline constexpr com::Guid kDyFiViewClsid = com::Guid::Literal("{33433F1F-71F8-4D87-AFF5-3067359438C0}");

// The views' default interfaces (each with the one property HWND).
inline constexpr com::Guid kIDynamIid = com::Guid::Literal("{F532FEE2-158B-40EF-83F1-DD82554D53FF}");
// Each interface sits at the same position as its view's class id and its table row.
inline constexpr com::Guid kIDynupIid = com::Guid::Literal("{05FE08BD-7133-4A96-AE1E-68A5203F1644}");
inline constexpr com::Guid kIDnsExitViewIid = com::Guid::Literal("{CDBFE001-C0F7-46A5-B489-68A37FF57619}");
inline constexpr com::Guid kIEuroDynDnsIid = com::Guid::Literal("{074EB42B-49E4-413E-AEBB-B595EAB90EF6}");
inline constexpr com::Guid kIWin2000Iid = com::Guid::Literal("{DF599B9A-A2C9-4722-B5DF-7A764865A1C8}");
inline constexpr com::Guid kIGnuDIP2ViewIid = com::Guid::Literal("{1C82F869-4997-41CD-9011-F141D5EAAAB3}");
inline constexpr com::Guid kIGenGnuDIPViewIid = com::Guid::Literal("{D7724781-F9E7-402C-9909-A2488769E4E1}");
inline constexpr com::Guid kIDipDNSIid = com::Guid::Literal("{C11C2587-F2D2-471A-B25C-63B2EC89E01A}");
inline constexpr com::Guid kIDyFiViewIid = com::Guid::Literal("{8ED2C740-3487-49D2-BD7A-645B3ABFE5D0}");

// The workers' default interfaces, which have no members of their own.
#define VELMORA_BRANTIX_WORKER_INTERFACE(Name, iid)          \
  struct Name : com::IUnknown {                              \
    static constexpr com::Guid kIid = com::Guid::Literal(iid); \
                                                             \
   protected:                                                \
    ~Name() = default;                                       \
  };
// Each expansion gives a struct with no members beyond IUnknown's, plus a kIid constant. Its
// protected destructor stops code outside the hierarchy from deleting an object through the
// interface pointer.
VELMORA_BRANTIX_WORKER_INTERFACE(IDynamObj, "{21C904D7-71A9-47DF-9BEE-E365D6BD81A4}")
VELMORA_BRANTIX_WORKER_INTERFACE(IDynupObj, "{D429A6CF-2752-42F4-A208-D39AF0313FDD}")
VELMORA_BRANTIX_WORKER_INTERFACE(IDnsExit, "{56293736-07A6-4A75-AD5F-02826E266C8F}")
VELMORA_BRANTIX_WORKER_INTERFACE(IEuroDynDnsObj, "{5521B45E-083D-4E47-8F86-AF780500787E}")
VELMORA_BRANTIX_WORKER_INTERFACE(IWin2000Obj, "{4B3A5283-D1B4-4A94-BACB-09968578BA18}")
VELMORA_BRANTIX_WORKER_INTERFACE(IGnuDIP2Obj, "{1646A737-5652-4F07-A6B4-DC923B627B59}")
VELMORA_BRANTIX_WORKER_INTERFACE(IGenGnuDIPObj, "{D6853983-6881-47B4-BE5B-2AC38F13D548}")
VELMORA_BRANTIX_WORKER_INTERFACE(IDipDNSObj, "{A01275BF-811A-49E4-B5E4-A1278134E3A4}")
VELMORA_BRANTIX_WORKER_INTERFACE(IDyFi, "{53BAAFAE-A3E2-4551-96AF-94CEFF1276AB}")
#undef VELMORA_BRANTIX_WORKER_INTERFACE

}  // namespace velmora::brantix
