#pragma once
// Tests a web link: a HEAD request through the service's proxy setting, redirects followed, every
// network step bounded by 10 s; the link is good when the final reply's status is 2xx. With an
// authorisation mode above 0 the request carries Basic credentials, which the HTTP client sends
// only to the URL's own host.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/http/http_client.h"

namespace velmora::probes {

class HttpLinkTester {
 public:
  // `proxyText` gives the service's current proxy setting ("host:port", or empty).
  HttpLinkTester(http::Client& client, std::function<std::string()> proxyText)
      : client_(client), proxyText_(std::move(proxyText)) {}

  bool Test(const std::string& url, int32_t authMode, const std::string& user, const std::string& password);

 private:
  http::Client& client_;
  std::function<std::string()> proxyText_;
};

}  // namespace velmora::probes
