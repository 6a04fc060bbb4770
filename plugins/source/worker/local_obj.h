#pragma once
// LocalObj: the local-interface address source (plug-in id 2). It reads the address from one of
// this machine's interfaces, chosen by its MAC text, with an optional secondary interface for
// when the primary one is not operational: the interface's first address, its first address
// that matches a per-octet filter, or a fixed address that it can add to the interface when the
// interface lacks it.

#include "platform/netif/netif.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/source/settings/local_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/worker/local_filter.h"
#include "plugins/source/worker/source_worker.h"
#include "plugins/common/net_interface/net_interface.h"

namespace velmora::source {

class LocalObj final : public SourceWorker<ILocalObj, plugins::kSourceLocal> {
 public:
  // Works on this machine's interfaces, or on the given ones (a fake in tests).
  LocalObj();
  explicit LocalObj(netif::Netif& system);

  HRESULT SetData(const com::Variant& varValue) override;
  HRESULT DoEntryPoint(BSTR* bstrIPAdress) override;
  HRESULT InitData() override;

 private:
  // Binds to the primary interface, or to the secondary one when so set; false when neither is
  // given or operational.
  bool SelectInterface(net_interface::NetInterface& chosen) const;
  // The address the settings' mode finds on the bound interface; false when it finds none.
  bool Detect(net_interface::NetInterface& bound, uint32_t& address) const;

  netif::Netif* system_;
  LocalSettings settings_;  // the filter text is applied to filter_ and not kept
  LocalFilter filter_;
};

HRESULT CreateLocalObj(const com::Guid& iid, void** out);

}  // namespace velmora::source
