/*
 * Implements the scriptable HTTP request object that MakeHttpObject hands out for the ProgIDs in
 * kFlavours. Invoke dispatches on the member name. open builds a fresh request_ and moves the
 * object to kOpened, setRequestHeader appends to that request, and send fills in the proxy,
 * deadlines and body limit, runs it through http::Fetch and keeps the reply in response_. The
 * readers (status, responseText and the like) need kCompleted, which only a successful send sets;
 * a failed send leaves kOpened and abort goes back to kUninitialized. setTimeouts works in any
 * state and shapes the deadlines of the next send.
 */
#include "platform/script/http_object.h"

#include <algorithm>
#include <chrono>

#include "platform/http/basic_credentials.h"
#include "platform/stop/stop_signal.h"
#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

using std::chrono::milliseconds;

// The status codes scripts see for the object's own failures.
constexpr int32_t kNotReady = static_cast<int32_t>(0x8000000Au);       // no response yet
constexpr int32_t kUnspecified = static_cast<int32_t>(0x80004005u);    // used out of order
constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u); // asynchronous requests
constexpr int32_t kUnknownProtocol = static_cast<int32_t>(0x800C000Du);
constexpr int32_t kSendFailed = static_cast<int32_t>(0x80072EFDu);    // no response came

// Deadlines: MSXML's defaults for a step, and a bound for the whole exchange; setTimeouts may
// shorten them, never lift them.
constexpr milliseconds kStepTimeout{30000};
// Also the ceiling for every single setTimeouts value, and what a value of 0 or less turns into,
// so no deadline a script sets goes past it.
constexpr milliseconds kMaxExchange{60000};
// 16 << 20 is 16,777,216 bytes; send passes it as the request's maxBodyBytes.
constexpr size_t kMaxResponseBytes = size_t{16} << 20;
// Passed to http::BasicCredentials; open takes an empty result from it to mean the name and
// password went over this bound.
constexpr size_t kMaxCredentials = 4096;

// The numbers readyState reports; this object only ever moves between these three.
enum ReadyState { kUninitialized = 0, kOpened = 1, kCompleted = 4 };

struct Flavour {
  std::string_view progId;
  std::string_view typeName;
};

// Maps each ProgID to the type name TypeName reports. MakeHttpObject matches the ProgID without
// regard to case, and every entry makes the same kind of object.
constexpr Flavour kFlavours[] = {
    {"MSXML2.ServerXMLHTTP", "IServerXMLHTTPRequest2"},     {"MSXML2.ServerXMLHTTP.3.0", "IServerXMLHTTPRequest2"},
    {"MSXML2.ServerXMLHTTP.6.0", "IServerXMLHTTPRequest2"}, {"MSXML2.XMLHTTP", "IXMLHTTPRequest"},
    {"MSXML2.XMLHTTP.3.0", "IXMLHTTPRequest"},              {"MSXML2.XMLHTTP.6.0", "IXMLHTTPRequest"},
    {"Microsoft.XMLHTTP", "IXMLHTTPRequest"},
};

// The token characters of HTTP methods and field names (RFC 7230's tchar): ASCII letters, digits
// and the listed symbols. Spaces, separators and control bytes are refused.
bool IsTokenChar(char c) {
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         kSymbols.find(c) != std::string_view::npos;
}

// An empty text is no token, so an empty method or header name is refused.
bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

class HttpObject : public Object {
 public:
  HttpObject(std::string_view typeName, std::shared_ptr<const HttpSettings> settings)
      : typeName_(typeName), settings_(std::move(settings)) {}

  std::string TypeName() const override { return typeName_; }

  // Names are matched in lower case only, as Invoke receives them.
  bool HasMember(std::string_view name) const override {
    return name == "open" || name == "setrequestheader" || name == "send" || name == "status" ||
           name == "statustext" || name == "responsetext" || name == "getresponseheader" ||
           name == "getallresponseheaders" || name == "readystate" || name == "abort" || name == "settimeouts";
  }

  // Every member, properties included, is reached with Get access, so an assignment such as
  // obj.status = 1 fails as a missing member. getResponseHeader checks its argument count before
  // the state. The members taking no arguments are checked next: readyState and abort work in any
  // state, while the remaining readers need a completed send.
  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "open") return Open(args);
    if (name == "setrequestheader") return SetHeader(args);
    if (name == "send") return Send(args);
    if (name == "settimeouts") return SetTimeouts(args);
    if (name == "getresponseheader") {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      if (state_ != kCompleted) return NotReady();
      result = Value::Str(std::string(http::FindHeader(response_.headers, ToText(args[0]))));
      return Outcome::Ok();
    }
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    if (name == "readystate") {
      result = Value::Long(state_);
      return Outcome::Ok();
    }
    if (name == "abort") {
      // request_ is kept, but with the state back at kUninitialized, setRequestHeader and send
      // refuse until open is called again.
      state_ = kUninitialized;
      response_ = http::Response{};
      return Outcome::Ok();
    }
    if (state_ != kCompleted) return NotReady();
    if (name == "status") {
      result = Value::Long(response_.status);
    } else if (name == "statustext") {
      result = Value::Str(response_.reason);
    } else if (name == "responsetext") {
      result = Value::Str(response_.body);
    } else {
      std::string all;
      // One line per stored header, in the order held, each ending in CR LF: a single Content-Type
      // of text/plain gives Content-Type: text/plain followed by CR LF.
      for (const auto& [field, value] : response_.headers) all += field + ": " + value + "\r\n";
      result = Value::Str(std::move(all));
    }
    return Outcome::Ok();
  }

 private:
  static Outcome NotReady() {
    return Outcome::Error(kNotReady, "The data necessary to complete this operation is not yet available.");
  }

  // open(method, url [, async [, user [, password]]])
  Outcome Open(std::vector<Value>& args) {
    // Takes two to five arguments, with the first two present; a sixth argument, or an omitted
    // method or URL, is an argument-count error.
    if (!HasArg(args, 0) || !HasArg(args, 1) || args.size() > 5) return Outcome::Error(error::kWrongArgumentCount);
    std::string method = ToText(args[0]);
    const std::string url = ToText(args[1]);
    // An omitted async is taken as False: the request completes within send either way.
    if (HasArg(args, 2) && ToBool(args[2]))
      return Outcome::Error(kNotImplemented,
                  "This HTTP object makes synchronous requests only: open it with False as the third argument");
    // Only these names are brought to their upper-case spelling (post becomes POST); any other
    // method is sent as written.
    static constexpr std::string_view kStandard[] = {"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH"};
    for (std::string_view standard : kStandard)
      if (EqualNoCase(method, standard)) method = std::string(standard);
    if (!IsToken(method) || method == "CONNECT" || method == "TRACE" || method == "TRACK")
      return Outcome::Error(error::kInvalidCall, "The HTTP method '" + method + "' cannot be requested");
    const size_t colon = url.find("://");
    const std::string scheme = Lower(url.substr(0, colon == std::string::npos ? 0 : colon));
    if (scheme != "http" && scheme != "https")
      return Outcome::Error(kUnknownProtocol, "Only http and https URLs can be requested, not '" + url + "'");
    // A new request on each open: headers, body and credentials from an earlier request are
    // dropped.
    request_ = http::Request{};
    request_.method = std::move(method);
    request_.url = url;
    // A user given without a password gets an empty password.
    if (HasArg(args, 3)) {
      const std::string encoded =
          http::BasicCredentials(ToText(args[3]), HasArg(args, 4) ? ToText(args[4]) : std::string(), kMaxCredentials);
      if (encoded.empty()) return Outcome::Error(error::kInvalidCall, "The user name and password are too long");
      request_.extraHeader = "Authorization: Basic " + encoded;
    }
    response_ = http::Response{};
    state_ = kOpened;
    return Outcome::Ok();
  }

  Outcome SetHeader(std::vector<Value>& args) {
    if (args.size() != 2) return Outcome::Error(error::kWrongArgumentCount);
    if (state_ != kOpened)
      return Outcome::Error(kUnspecified, "setRequestHeader needs an open request that was not sent");
    const std::string field = ToText(args[0]);
    const std::string value = ToText(args[1]);
    // The string_view is built with length 3 so the NUL byte is searched for too; a plain literal
    // would end at it. CR or LF in a value would break the line framing of the header block.
    if (!IsToken(field) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return Outcome::Error(error::kInvalidCall, "'" + field + "' is no valid request header");
    // The client frames the request itself: its own fields from the script are left out.
    for (std::string_view own : {"Host", "Content-Length", "Transfer-Encoding", "Connection"})
      if (EqualNoCase(field, own)) return Outcome::Ok();
    if (EqualNoCase(field, "Authorization")) request_.extraHeader.clear();  // the script's own wins
    // A field set twice is sent twice, as each call appends to the list.
    request_.headers.emplace_back(field, value);
    return Outcome::Ok();
  }

  Outcome Send(std::vector<Value>& args) {
    if (args.size() > 1) return Outcome::Error(error::kWrongArgumentCount);
    if (state_ != kOpened) return Outcome::Error(kUnspecified, "send needs an open request that was not sent");
    // Empty, Null or an omitted argument means no body. GET and HEAD then go without one, and
    // every other method goes with an empty body.
    if (HasArg(args, 0) && !args[0].IsEmpty() && !args[0].IsNull()) {
      request_.body = Body(args[0]);
    } else if (request_.method != "GET" && request_.method != "HEAD") {
      request_.body = std::string();
    }
    // The proxy and deadlines are read at each send, so a setTimeouts call made after open still
    // applies.
    request_.proxy = settings_->proxy;
    request_.stepTimeout = step_;
    request_.exchangeTimeout = exchange_;
    request_.maxBodyBytes = kMaxResponseBytes;
    response_ = http::Fetch(request_);
    if (!response_.completed) {
      // A stop of the service is raised as a non-trappable error, so the script's On Error Resume
      // Next does not carry on past it.
      if (stop::StopRaised()) {
        RuntimeError e;
        e.number = error::kAborted;
        e.description = error::kStoppedByServiceText;
        e.source = std::string(kRuntimeErrorSource);
        e.trappable = false;
        throw e;
      }
      // The request stays as built, so send may be called again without a new open.
      state_ = kOpened;
      return Outcome::Error(kSendFailed, "The request to " + request_.url + " failed: " + response_.error);
    }
    state_ = kCompleted;
    return Outcome::Ok();
  }

  // A text is sent as its UTF-8 bytes, an array as its elements taken as bytes.
  static std::string Body(const Value& v) {
    if (v.IsObject()) Raise(error::kTypeMismatch);
    if (!v.IsArray()) return ToText(v);
    std::string bytes;
    // Each element becomes one byte: Array(1, 2) sends two bytes of values 1 and 2.
    for (const Value& item : v.AsArray().items) bytes += static_cast<char>(ToByte(item));
    return bytes;
  }

  // setTimeouts(resolve, connect, send, receive) in milliseconds; 0 or less is "no limit", which
  // here is the longest deadline the object allows.
  Outcome SetTimeouts(std::vector<Value>& args) {
    if (args.size() != 4) return Outcome::Error(error::kWrongArgumentCount);
    milliseconds longest{0};
    milliseconds total{0};
    for (const Value& v : args) {
      const int32_t ms = ToLong(v);
      const milliseconds limit = ms <= 0 ? kMaxExchange : std::min(milliseconds(ms), kMaxExchange);
      longest = std::max(longest, limit);
      total += limit;
    }
    // Worked through: setTimeouts(1000, 2000, 3000, 4000) gives a step deadline of the longest
    // value, 4000 ms, and an exchange deadline of the sum, 10000 ms. setTimeouts(5000, 0, 5000,
    // 5000) turns the 0 into 60000, so both deadlines become 60000 ms.
    step_ = longest;
    exchange_ = std::min(total, kMaxExchange);
    return Outcome::Ok();
  }

  std::string typeName_;
  std::shared_ptr<const HttpSettings> settings_;
  http::Request request_;
  http::Response response_;
  // kOpened after open or a failed send, kCompleted after a successful send; Invoke and the
  // methods check it before acting.
  ReadyState state_ = kUninitialized;
  // Deadlines for the next send. Only setTimeouts changes them, and they are kept across open and
  // abort.
  milliseconds step_ = kStepTimeout;
  milliseconds exchange_ = kMaxExchange;
};

}  // namespace

// Every object made here shares the one settings object; an unknown ProgID gives null.
std::shared_ptr<Object> MakeHttpObject(std::string_view progId, std::shared_ptr<const HttpSettings> settings) {
  for (const Flavour& f : kFlavours)
    if (EqualNoCase(progId, f.progId)) return std::make_shared<HttpObject>(f.typeName, std::move(settings));
  return nullptr;
}

}  // namespace velmora::script
