#pragma once
// Tests a web link: a HEAD request through the service's proxy setting, redirects followed, every
// network step bounded by 10 s (and the whole exchange by the client's limit); the link is good
// when the final reply's status is 2xx. With an authorisation mode above 0 the request carries
// Basic credentials, which the HTTP client sends only to the URL's own host. A failure says
// whether the server failed (silent, refused, reset, a status, a broken reply or certificate) or
// the request could not be made from here (the URL, the name, the proxy, the service stopping).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/http/http_client.h"
#include "service/monitor/probes/probe_result.h"

namespace velmora::probes {

class HttpLinkTester {
 public:
  // `proxyText` gives the service's current proxy setting ("host:port", or empty).
  HttpLinkTester(http::Client& client, std::function<std::string()> proxyText)
      : client_(client), proxyText_(std::move(proxyText)) {}

  ProbeResult Test(const std::string& url, int32_t authMode, const std::string& user, const std::string& password);

 private:
  http::Client& client_;
  std::function<std::string()> proxyText_;
};

}  // namespace velmora::probes
