#pragma once
// RemoteObj: the web-page address source (plug-in id 1). It fetches the what-is-my-IP page that
// its settings name (a 2-byte row id of the page table) over http, through the proxy when one is
// set, and cuts the public address out of the page by that page's rule.

#include <cstdint>

#include "platform/http/proxy_setting.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/worker/source_worker.h"

namespace velmora::source {

class RemoteObj final : public SourceWorker<IRemoteObj, plugins::kSourceRemote> {
 public:
  // A host, ":" and a port replace the proxy; an empty text or one without ":" keeps it.
  HRESULT SetProxy(const BSTR& bstrProxy) override;
  // A settings record's first 2 bytes (little-endian) become the row id; a shorter record or any
  // other Variant changes nothing.
  HRESULT SetData(const com::Variant& varValue) override;
  // The address of the chosen page; E_FAIL (the out text untouched) without a page, a reply
  // with a body, or an address that the page's rule finds and that may be published.
  HRESULT DoEntryPoint(BSTR* bstrIPAdress) override;
  HRESULT InitData() override { return com::S_OK; }

 private:
  int16_t rowId_ = -1;  // no page chosen
  http::ProxySetting proxy_;
};

HRESULT CreateRemoteObj(const com::Guid& iid, void** out);

}  // namespace velmora::source
