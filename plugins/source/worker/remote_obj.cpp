/*
 * Implements the web-page source. SetProxy and SetData store the proxy and the row id.
 * DoEntryPoint looks up the page for that row id, fetches it through the proxy, lets that page's
 * parser cut out the address text, and reports it only if inet_pton accepts it as IPv4.
 */
#include "plugins/source/worker/remote_obj.h"

#include <arpa/inet.h>

#include "platform/http/http_client.h"
#include "plugins/source/settings/remote_settings.h"
#include "plugins/source/worker/remote_pages.h"

namespace velmora::source {

HRESULT RemoteObj::SetProxy(const BSTR& bstrProxy) {
  return com::ComTry([&] {
    if (auto setting = http::SplitProxySetting(bstrProxy)) proxy_ = std::move(*setting);
    return com::S_OK;
  });
}

HRESULT RemoteObj::SetData(const com::Variant& varValue) {
  return com::ComTry([&] {
    WithSettingsRecord(varValue, [&](std::span<const uint8_t> bytes) {
      if (const auto row = ReadRemoteSettings(bytes)) rowId_ = *row;
    });
    return com::S_OK;
  });
}

HRESULT RemoteObj::DoEntryPoint(BSTR* bstrIPAdress) {
  if (bstrIPAdress == nullptr) return com::E_POINTER;
  return com::ComTry([&] {
    const RemotePage* page = FindRemotePage(rowId_);
    if (page == nullptr) return com::E_FAIL;
    http::Request request;
    request.url = std::string(page->url);
    request.proxy = http::ProxyServerFor(proxy_);
    const http::Response reply = http::Fetch(request);
    // A fetch that did not complete, a negative status or an empty body fails before any parsing.
    // Any other status is handed to the parser through SetHttpStatus.
    if (!reply.completed || reply.status < 0 || reply.body.empty()) return com::E_FAIL;
    IpPageParser parser(*page);
    parser.SetHttpStatus(reply.status);
    in_addr address{};
    if (::inet_pton(AF_INET, parser.Parse(reply.body).c_str(), &address) != 1) return com::E_FAIL;
    return ReportAddress(address.s_addr, bstrIPAdress);
  });
}

HRESULT CreateRemoteObj(const com::Guid& iid, void** out) { return com::CreateComObject<RemoteObj>(iid, out); }

}  // namespace velmora::source
