#pragma once
// The HTTP request object scripts call web hooks with ("MSXML2.ServerXMLHTTP", "MSXML2.XMLHTTP"
// and their versioned names): open, setRequestHeader, send (with a body for POST, PUT, ...),
// status, statusText, responseText, getResponseHeader, getAllResponseHeaders, readyState, abort
// and setTimeouts. Requests are synchronous (an asynchronous open is refused, naming why), go
// over the system's HTTP client (TLS verified, redirects followed, a deadline on every step and on
// the whole exchange, through the service's proxy) to http and https URLs only, and end at once
// when the service stops. Credentials given to open go as Basic authorization to that host only.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/http/http_client.h"
#include "platform/script/value.h"

namespace velmora::script {

// What every HTTP object of one engine shares.
struct HttpSettings {
  std::optional<http::ProxyServer> proxy;  // the service's proxy; none: direct
};

// Null when the ProgID names no HTTP request object.
std::shared_ptr<Object> MakeHttpObject(std::string_view progId, std::shared_ptr<const HttpSettings> settings);

}  // namespace velmora::script
