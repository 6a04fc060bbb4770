/*
 * Runs a GnuDIP login exchange for two workers and turns its result into the worker's status and
 * message. Both build a GnuDipRequest from the record's user, password and domain plus the given
 * address, and hand it to a client. They report OK only when the client's result equals
 * kGnuDipAccepted. GnuDIP2Obj always uses a TCP client to the server and port fixed at creation,
 * always asks for an update and refuses a proxy. GenGnuDIPObj takes mode and connection from its
 * record, picks a TCP or HTTP client, and gives the proxy only to the HTTP client. The factories
 * pass fixed defaults on to variants that take the server, port or line limits.
 */
#include "plugins/brantix/worker/gnudip_objs.h"

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/gnudip/gnudip_http_client.h"
#include "plugins/brantix/gnudip/gnudip_tcp_client.h"
#include "plugins/brantix/settings/gnudip_settings.h"
#include "plugins/update/provider/provider_obj.h"

namespace velmora::brantix {

namespace {

using plugins::kStatusError;
using plugins::kStatusOk;

class GnuDIP2Obj final : public provider::RecordProviderObj<IGnuDIP2Obj, plugins::kGnuDIP2, GnuDip2Settings> {
 public:
  GnuDIP2Obj(std::string server, uint16_t port, const provider::LineLimits& limits)
      : server_(std::move(server)), port_(port), limits_(limits) {}

  // No proxy is used.
  com::HRESULT SetProxy(const com::BSTR&) override { return com::E_NOTIMPL; }

 protected:
  com::HRESULT Update(const std::string& address) override {
    // Set first, so every failing return below leaves the status at Error.
    status_ = kStatusError;
    GnuDipTcpClient client(server_, port_, limits_);
    const GnuDipRequest request{settings_.user, settings_.password, settings_.domain, address, kGnuDipUpdate};
    client.SetRequest(request);
    int result = kGnuDipFailed;
    if (!client.Run(result)) {
      errorText_ = client.Failure();
      return com::E_FAIL;
    }
    // Any other result counts as a refused login and gets a fixed message.
    if (result != kGnuDipAccepted) {
      errorText_ = "Invalid login! Verify your hostname and/or password!";
      return com::E_FAIL;
    }
    errorText_ = "Successful update!";
    status_ = kStatusOk;
    return com::S_OK;
  }

 private:
  std::string server_;
  uint16_t port_;
  provider::LineLimits limits_;
};

class GenGnuDIPObj final : public provider::RecordProviderObj<IGenGnuDIPObj, plugins::kGenGnuDIP, GenGnuDipSettings> {
 public:
  explicit GenGnuDIPObj(const provider::LineLimits& limits) : limits_(limits) {}

 protected:
  com::HRESULT Update(const std::string& address) override {
    status_ = kStatusError;
    const GnuDipRequest request{settings_.user, settings_.password, settings_.domain, address, settings_.mode};
    // Checked after the request is built but before any connection. A mode out of range therefore
    // sends nothing and returns without setting a message.
    if (!IsGnuDipMode(settings_.mode)) return com::E_FAIL;
    int result = kGnuDipFailed;
    if (!Run(request, result)) return com::E_FAIL;
    if (result != kGnuDipAccepted) {
      errorText_ = "Invalid login attempt for " + settings_.user;
      return com::E_FAIL;
    }
    // The text depends only on the mode; the accepted check above is the same for every mode.
    errorText_ = (settings_.mode == kGnuDipOffline ? "Offline request successful for "
                                                   : "Successfully updated to new IP address for ") +
                 settings_.user;
    status_ = kStatusOk;
    return com::S_OK;
  }

 private:
  // The exchange over the connection the record names; false for an unknown connection. A failed
  // exchange (a request refused before it was sent too) leaves its cause in the error text.
  bool Run(const GnuDipRequest& request, int& result) {
    if (settings_.connection == kGnuDipOverTcp) {
      GnuDipTcpClient client(settings_.server, settings_.port, limits_);
      client.SetRequest(request);
      // Failed runs only when client.Run returns false. It stores the client's cause and returns
      // false, so the expression yields Run's own outcome.
      return client.Run(result) || Failed(client.Failure());
    }
    if (settings_.connection == kGnuDipOverHttp) {
      GnuDipHttpClient client(settings_.url);
      client.SetProxy(Proxy());
      client.SetRequest(request);
      return client.Run(result) || Failed(client.Failure());
    }
    // A connection that is neither TCP nor HTTP fails with no message set.
    return false;
  }
  bool Failed(const std::string& why) {
    errorText_ = why;
    return false;
  }

  provider::LineLimits limits_;
};

}  // namespace

com::HRESULT CreateGnuDIP2Obj(const com::Guid& iid, void** out) {
  return CreateGnuDIP2ObjFor(std::string(kGnuDip2Server), kGnuDip2Port, kGnuDipLineLimits, iid, out);
}

com::HRESULT CreateGnuDIP2ObjFor(const std::string& server, uint16_t port, const provider::LineLimits& limits,
                                 const com::Guid& iid, void** out) {
  return com::CreateComObject<GnuDIP2Obj>(iid, out, server, port, limits);
}

com::HRESULT CreateGenGnuDIPObj(const com::Guid& iid, void** out) {
  return CreateGenGnuDIPObjWith(kGnuDipLineLimits, iid, out);
}

com::HRESULT CreateGenGnuDIPObjWith(const provider::LineLimits& limits, const com::Guid& iid, void** out) {
  return com::CreateComObject<GenGnuDIPObj>(iid, out, limits);
}

}  // namespace velmora::brantix
