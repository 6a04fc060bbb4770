#include "service/monitor/probes/http_link_tester.h"

#include "platform/http/basic_credentials.h"
#include "platform/http/proxy_setting.h"

namespace velmora::probes {

namespace {

constexpr size_t kMaxCredentialsLength = 256;
constexpr std::chrono::milliseconds kStepTimeout{10000};

}  // namespace

bool HttpLinkTester::Test(const std::string& url, int32_t authMode, const std::string& user,
                          const std::string& password) {
  http::Request request;
  request.method = "HEAD";
  request.url = url;
  request.stepTimeout = kStepTimeout;
  if (const auto setting = http::SplitProxySetting(proxyText_ ? proxyText_() : "")) {
    request.proxy = http::ProxyServerFor(*setting);
  }
  if (authMode > 0) {
    // Credentials that do not fit are not sent at all.
    const std::string credentials = http::BasicCredentials(user, password, kMaxCredentialsLength);
    if (!credentials.empty()) request.extraHeader = "Authorization: Basic " + credentials + "\r\n";
  }
  const http::Response response = client_.Fetch(request);
  return response.completed && response.status >= 200 && response.status <= 299;
}

}  // namespace velmora::probes
