#include "plugins/update/provider/provider_obj.h"

namespace velmora::provider {

bool ReadFlag(plugins::SettingsReader& record, bool& flag) {
  uint32_t value = 0;
  if (!record.U32(value)) return false;
  flag = value == 1;
  return true;
}

void ProviderState::ApplyProxy(std::string_view text) {
  if (auto setting = http::SplitProxySetting(text)) proxy_ = std::move(*setting);
}

void ProviderState::ClearMessageAndProxy() {
  errorText_.clear();
  proxy_ = {};
}

void ProviderState::ResetState() {
  ClearMessageAndProxy();
  status_ = plugins::kStatusUnknown;
}

bool ProviderState::HasProxy() const { return http::ProxyServerFor(proxy_).has_value(); }

std::optional<http::Response> ProviderState::Fetch(const std::string& url, const std::string& extraHeader) const {
  http::Request request;
  request.url = url;
  request.extraHeader = extraHeader;
  request.proxy = http::ProxyServerFor(proxy_);
  http::Response response = http::Fetch(request);
  if (!response.completed || response.status < 0 || response.body.empty()) return std::nullopt;
  return response;
}

}  // namespace velmora::provider
