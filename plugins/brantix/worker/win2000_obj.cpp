/*
 * Update checks the address to publish, finds the server's IPv4 address, and for a secure-only
 * account builds a TSIG key from the user, password and user-domain texts and checks it. It then
 * asks dns::ReplaceARecord to replace the name's A records on that server. Any failure leaves
 * status Error, sets a text and returns E_FAIL, so nothing is sent once a step has failed.
 * settings_, status_ and errorText_ belong to the RecordProviderObj base, which this class
 * parameterizes with Win2000Settings. The two factories differ only in DNS port and timeout.
 */
#include "plugins/brantix/worker/win2000_obj.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <optional>
#include <string>

#include "platform/tls/resolver.h"
#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/win2000_settings.h"
#include "plugins/common/dotted_quad.h"
#include "plugins/update/provider/provider_obj.h"

namespace velmora::brantix {

namespace {

using plugins::kStatusError;
using plugins::kStatusOk;

// The IPv4 address (network byte order) of a strict dotted quad.
std::optional<uint32_t> ParseAddress(const std::string& text) {
  in_addr address{};
  // The strict check runs first, so inet_pton only sees text it has already accepted; s_addr is in
  // network byte order.
  if (!plugins::IsDottedQuad(text) || ::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

// The server's address: the text as a dotted quad, else the first IPv4 address of the name.
std::optional<uint32_t> ServerAddress(const std::string& server, std::chrono::milliseconds timeout) {
  // A literal dotted quad skips the resolver.
  if (const auto address = ParseAddress(server)) return address;
  // An empty name fails without a lookup.
  if (server.empty()) return std::nullopt;
  // The timeout becomes an absolute deadline for the lookup.
  const tls::ResolveResult resolved = tls::Resolve(server, dns::kDnsPort, std::chrono::steady_clock::now() + timeout);
  for (const tls::SocketAddress& found : resolved.addresses) {
    // IPv6 results are skipped; if no IPv4 address is found, the result is nullopt.
    if (found.family == AF_INET) return reinterpret_cast<const sockaddr_in*>(&found.storage)->sin_addr.s_addr;
  }
  return std::nullopt;
}

// " (why)" behind a failure's text.
std::string Reason(const dns::Status& status) { return status.text.empty() ? "" : " (" + status.text + ")"; }

class Win2000Obj final : public provider::RecordProviderObj<IWin2000Obj, plugins::kWin2000, Win2000Settings> {
 public:
  Win2000Obj(uint16_t dnsPort, std::chrono::milliseconds timeout) : dnsPort_(dnsPort), timeout_(timeout) {}

  // No proxy is used.
  com::HRESULT SetProxy(const com::BSTR&) override { return com::E_NOTIMPL; }

 protected:
  com::HRESULT Update(const std::string& address) override {
    // Error is set first, so every early return below leaves that status.
    status_ = kStatusError;
    // The address is checked before the server, so a bad address fails before any lookup.
    const std::optional<uint32_t> published = ParseAddress(address);
    if (!published) {
      errorText_ = "Error trying to convert the IP: " + address;
      return com::E_FAIL;
    }
    const std::optional<uint32_t> server = ServerAddress(settings_.server, timeout_);
    if (!server) {
      errorText_ = "Error trying to convert the IP for server: " + settings_.server;
      return com::E_FAIL;
    }
    std::optional<dns::TsigKey> key;
    // Only the secure-only bit makes the update signed; without it the user and password texts are
    // ignored.
    if ((settings_.options & kWin2000SecureOnly) != 0) {
      key = dns::TsigKey{settings_.user, settings_.password, settings_.userDomain};
      // The key is checked before sending, so an unusable key sends nothing and reports the key
      // name and user domain.
      if (const dns::Status usable = dns::CheckTsigKey(*key); !usable.ok()) {
        errorText_ = "Error (" + std::to_string(usable.code) +
                     ") trying to aquire dns security context for: " + settings_.user + "\\" + settings_.userDomain +
                     Reason(usable);
        return com::E_FAIL;
      }
    }
    const dns::Status updated = dns::ReplaceARecord(
        {*server, dnsPort_}, {settings_.recordName, *published, settings_.ttl}, key ? &*key : nullptr, timeout_);
    if (!updated.ok()) {
      errorText_ = "Error (" + std::to_string(updated.code) +
                   ") trying to update the A record for record domain name: " + settings_.recordName + Reason(updated);
      return com::E_FAIL;
    }
    status_ = kStatusOk;
    return com::S_OK;
  }

  // Back to a fresh worker's state: no texts, status Unknown, options 0, time to live 300.
  void Reset() override {
    ResetState();
    // Replacing settings_ with a default Win2000Settings drops the account's server, name and key
    // along with the state.
    settings_ = Win2000Settings{};
  }

 private:
  uint16_t dnsPort_;
  std::chrono::milliseconds timeout_;
};

}  // namespace

com::HRESULT CreateWin2000Obj(const com::Guid& iid, void** out) {
  return CreateWin2000ObjFor(dns::kDnsPort, dns::kUpdateTimeout, iid, out);
}

com::HRESULT CreateWin2000ObjFor(uint16_t dnsPort, std::chrono::milliseconds timeout, const com::Guid& iid,
                                 void** out) {
  return com::CreateComObject<Win2000Obj>(iid, out, dnsPort, timeout);
}

}  // namespace velmora::brantix
