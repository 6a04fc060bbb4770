/*
 * Runs one GnuDIP exchange as two GETs. Run fetches the challenge through Fetch and reads its
 * salt, time and sign with ReadMetaContent. It then builds the second URL from updateUrl_ with the
 * digest and request values, and reads the reply's return code the same way. Each failing step
 * goes through Fail, which keeps the reason in failure_. Run clears that and sets result to
 * kGnuDipFailed first, so a false return leaves both describing this run.
 */
#include "plugins/brantix/gnudip/gnudip_http_client.h"

#include "platform/http/http_client.h"
#include "plugins/update/provider/url_template.h"

namespace velmora::brantix {

std::optional<std::string> GnuDipHttpClient::ReadMetaContent(std::string_view page, std::string_view name) {
  // Only one exact spelling matches: double quotes and a single space. So name='salt', or two
  // spaces between the attributes, finds nothing.
  const std::string marker = "name=\"" + std::string(name) + "\" content=\"";
  const size_t at = page.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + marker.size();
  const size_t quote = page.find('"', start);
  const size_t close = page.find('>', start);
  // The closing quote must come before the tag's ">". With content="abc><meta ... the next quote
  // lies beyond ">", so the value is refused instead of running into the next tag.
  if (quote == std::string_view::npos || close == std::string_view::npos || quote > close) return std::nullopt;
  // An empty content gives an empty string, not nullopt; Run rejects that only for the return
  // code.
  return std::string(page.substr(start, quote - start));
}

bool GnuDipHttpClient::Fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

std::optional<std::string> GnuDipHttpClient::Fetch(const std::string& url, const std::string& what) {
  http::Request request;
  request.url = url;
  request.proxy = http::ProxyServerFor(proxy_);
  http::Response response = http::Fetch(request);
  if (!response.completed) {
    Fail(what + ": " + response.error);
    return std::nullopt;
  }
  if (response.status != 200) {
    Fail(what + ": the server answered with HTTP status " + std::to_string(response.status));
    return std::nullopt;
  }
  return std::move(response.body);
}

bool GnuDipHttpClient::Run(int& result) {
  result = kGnuDipFailed;
  failure_.clear();
  if (!IsGnuDipMode(request_.mode)) return Fail("no request for mode " + std::to_string(request_.mode));
  const std::optional<std::string> challenge = Fetch(updateUrl_, "the challenge");
  if (!challenge) return false;
  const std::optional<std::string> salt = ReadMetaContent(*challenge, "salt");
  const std::optional<std::string> time = ReadMetaContent(*challenge, "time");
  const std::optional<std::string> sign = ReadMetaContent(*challenge, "sign");
  if (!salt || !time || !sign) return Fail("the challenge page lacks its salt, time or sign");
  std::string digest;
  if (!GnuDipDigest(request_.password, *salt, digest)) return Fail("the password's digest could not be made");

  std::string url = updateUrl_;
  // Values are appended percent-encoded, so a sign of "a1b2/c3" travels as "a1b2%2Fc3". The
  // request code is a plain number and is appended without encoding.
  provider::AppendQueryValue(url, "?salt=", *salt);
  provider::AppendQueryValue(url, "&time=", *time);
  provider::AppendQueryValue(url, "&sign=", *sign);
  provider::AppendQueryValue(url, "&user=", request_.user);
  provider::AppendQueryValue(url, "&domn=", request_.domain);
  provider::AppendQueryValue(url, "&pass=", digest);
  url += "&reqc=" + std::to_string(request_.mode);
  if (request_.mode == kGnuDipUpdate) provider::AppendQueryValue(url, "&addr=", request_.address);

  const std::optional<std::string> reply = Fetch(url, "the update");
  if (!reply) return false;
  const std::optional<std::string> returnCode = ReadMetaContent(*reply, "retc");
  if (!returnCode || returnCode->empty()) return Fail("the update's reply page has no return code");
  result = GnuDipResult(request_.mode, *returnCode);
  return true;
}

}  // namespace velmora::brantix
