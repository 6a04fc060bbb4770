#pragma once
// GnuDIP over HTTP: a first GET of the update URL gives a page whose meta tags carry a salt, a
// time and the server's signature of both; a second GET of the same URL carries them back with
// the user, domain, digest, request code and (for an update) the address as query values, and
// its page's meta tag "retc" holds the return code. Values go into the URL percent-encoded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/proxy_setting.h"
#include "plugins/brantix/gnudip/gnudip_request.h"

namespace velmora::brantix {

class GnuDipHttpClient {
 public:
  explicit GnuDipHttpClient(std::string updateUrl) : updateUrl_(std::move(updateUrl)) {}

  // Both GETs go through this proxy when its host is not empty and its port is 1 to 65535.
  void SetProxy(const http::ProxySetting& proxy) { proxy_ = proxy; }
  void SetRequest(GnuDipRequest request) { request_ = std::move(request); }

  // The exchange; results as GnuDipTcpClient::Run. A page other than an HTTP 200 reply, a missing
  // meta value or an empty return code fails it.
  bool Run(int& result);
  // Why the last Run failed, for the log.
  const std::string& Failure() const { return failure_; }

  // The content of the page's first meta tag named `name` (name="..." content="..."): the text
  // up to the next double quote, found only when that quote comes before the tag's ">".
  static std::optional<std::string> ReadMetaContent(std::string_view page, std::string_view name);

 private:
  // The page of a GET that completed with status 200; otherwise why not, after `what`, in the
  // failure text.
  std::optional<std::string> Fetch(const std::string& url, const std::string& what);
  bool Fail(std::string why);

  std::string updateUrl_;
  std::string failure_;
  http::ProxySetting proxy_;
  GnuDipRequest request_;
};

}  // namespace velmora::brantix
