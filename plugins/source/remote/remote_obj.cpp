/*
 * Finds the caller's public address by fetching a what-is-my-IP page and parsing it. SetData
 * stores the page's row id from the settings record and SetProxy stores the proxy. Both must be
 * called before DoEntryPoint, which looks up the page, fetches it through the proxy and returns
 * the address the parser finds.
 */
#include "plugins/source/remote/remote_obj.h"

#include "platform/http/http_client.h"
#include "plugins/common/settings_record.h"
#include "plugins/source/remote/remote_pages.h"

namespace velmora::source {

HRESULT RemoteObj::GetID(int32_t* pVal) {
  if (pVal == nullptr) return com::E_POINTER;
  *pVal = plugins::kSourceRemote;
  return com::S_OK;
}

// Only checks the pointer. No message is ever written.
HRESULT RemoteObj::GetErrorMessage(BSTR* pVal) { return pVal == nullptr ? com::E_POINTER : com::S_OK; }

HRESULT RemoteObj::SetProxy(const BSTR& bstrProxy) {
  return com::ComTry([&] {
    // A proxy text that SplitProxySetting rejects keeps the earlier proxy and still returns S_OK.
    if (auto setting = http::SplitProxySetting(bstrProxy)) proxy_ = std::move(*setting);
    return com::S_OK;
  });
}

HRESULT RemoteObj::SetData(const com::Variant& varValue) {
  return com::ComTry([&] {
    // A variant without settings, or a record too short for the i16, leaves rowId_ as it was and
    // still returns S_OK.
    if (const auto bytes = plugins::SettingsFromVariant(varValue)) {
      plugins::SettingsReader record(*bytes);
      int16_t row = 0;
      if (record.I16(row)) rowId_ = row;
    }
    return com::S_OK;
  });
}

HRESULT RemoteObj::DoEntryPoint(BSTR* bstrIPAdress) {
  if (bstrIPAdress == nullptr) return com::E_POINTER;
  return com::ComTry([&] {
    // An unknown row id fails before any request is sent.
    const RemotePage* page = FindRemotePage(rowId_);
    if (page == nullptr) return com::E_FAIL;
    http::Request request;
    request.url = std::string(page->url);
    request.proxy = http::ProxyServerFor(proxy_);
    const http::Response reply = http::Fetch(request);
    // Only an incomplete transfer, a negative status or an empty body fail here. Any other HTTP
    // status goes on to the parser through SetHttpStatus.
    if (!reply.completed || reply.status < 0 || reply.body.empty()) return com::E_FAIL;
    IpPageParser parser(*page);
    parser.SetHttpStatus(reply.status);
    std::string address = parser.Parse(reply.body);
    // When nothing is parsed, the output BSTR is not written.
    if (address.empty()) return com::E_FAIL;
    *bstrIPAdress = std::move(address);
    return com::S_OK;
  });
}

HRESULT CreateRemoteObj(const com::Guid& iid, void** out) { return com::CreateComObject<RemoteObj>(iid, out); }

}  // namespace velmora::source
