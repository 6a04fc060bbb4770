#include "service/monitor/probes/http_link_tester.h"

#include <cmath>

#include "platform/http/basic_credentials.h"
#include "platform/http/proxy_setting.h"

namespace velmora::probes {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxCredentialsLength = 256;
constexpr std::chrono::milliseconds kStepTimeout{10000};

// What an exchange that did not complete says about the link; `waited` is how long it ran.
ProbeResult ExchangeFailure(const http::Response& response, Clock::duration waited) {
  switch (response.failure) {
    case http::Failure::kTimeout:
      return ProbeResult::TimedOut(static_cast<uint32_t>(
          std::lround(std::chrono::duration<double>(waited).count())));
    case http::Failure::kConnect:
    case http::Failure::kConnection: {
      if (response.failureCode == 0) return ProbeResult::Make(ProbeKind::kReset, response.error);
      ProbeResult result = ProbeResult::FromConnectionError(response.failureCode, {});
      if (result.NotRun()) result.cause = response.error;  // it names the call and the errno text
      return result;
    }
    case http::Failure::kTls:
    case http::Failure::kReply: return ProbeResult::Make(ProbeKind::kWrongAnswer, response.error);
    case http::Failure::kResolve: return ProbeResult::FromLookupError(response.failureCode, response.error);
    case http::Failure::kStopped: return ProbeResult::Stopped();
    default:  // the URL, the proxy: nothing was asked of the link's server
      return ProbeResult::Make(ProbeKind::kCouldNotRun, response.error);
  }
}

}  // namespace

ProbeResult HttpLinkTester::Test(const std::string& url, int32_t authMode, const std::string& user,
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
  const auto start = Clock::now();
  const http::Response response = client_.Fetch(request);
  if (!response.completed) return ExchangeFailure(response, Clock::now() - start);
  if (response.status >= 200 && response.status <= 299) return ProbeResult::Pass();
  return ProbeResult::Make(ProbeKind::kWrongAnswer, "HTTP status " + std::to_string(response.status));
}

}  // namespace velmora::probes
