/*
 * Binds the two line-protocol providers to one worker template that differs only in interface,
 * plug-in id, settings record, exchange function and failure text. Update opens a TcpLineClient on
 * the stored server, port and limits, builds a LineSession from the record and the address, and
 * lets the exchange function write replies into the message. The status is raised from Error to OK
 * only when the exchange reports Succeeded. The public creators pass the default host and port
 * with empty limits to the For variants, which tests can call with another server.
 */
#include "plugins/solvane/worker/line_provider_objs.h"

#include "plugins/solvane/line/domain_exchange.h"
#include "plugins/solvane/line/ods_exchange.h"
#include "plugins/solvane/settings/line_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/update/provider/provider_obj.h"

namespace velmora::solvane {

namespace {

using plugins::kStatusError;
using plugins::kStatusOk;

using ExchangeFn = LineOutcome (*)(provider::TcpLineClient&, const LineSession&, std::string&);

template <typename DefaultInterface, int32_t Id, typename Settings, ExchangeFn Exchange>
class LineProviderObj final : public provider::RecordProviderObj<DefaultInterface, Id, Settings> {
 public:
  LineProviderObj(std::string server, uint16_t port, const provider::LineLimits& limits, std::string failureText)
      : server_(std::move(server)), port_(port), limits_(limits), failureText_(std::move(failureText)) {}

 protected:
  com::HRESULT Update(const std::string& address) override {
    // Set before the exchange, so every path except Succeeded returns E_FAIL with Error.
    this->status_ = kStatusError;
    provider::TcpLineClient client(server_, port_, limits_);
    const auto& settings = this->settings_;
    const LineSession session{settings.user, settings.password, settings.host, address};
    const LineOutcome outcome = Exchange(client, session, this->errorText_);
    if (outcome == LineOutcome::Succeeded) {
      this->status_ = kStatusOk;
      return com::S_OK;
    }
    // Only a Failed outcome that left no reply text gets the provider's failure text, followed by
    // a space and any fault LineSessionFault finds in the session. Every other outcome keeps
    // whatever the exchange wrote.
    if (outcome == LineOutcome::Failed && this->errorText_.empty()) {
      this->errorText_ = failureText_;
      if (const std::string fault = LineSessionFault(session); !fault.empty()) this->errorText_ += " " + fault;
    }
    return com::E_FAIL;
  }

 private:
  // Connection target and limits fixed at creation. failureText_ is "Error!" for the 3domain
  // worker and "TCP communication error." for the ODS worker.
  std::string server_;
  uint16_t port_;
  provider::LineLimits limits_;
  std::string failureText_;
};

using DomainObj = LineProviderObj<IdomainObj, plugins::kDomain, DomainSettings, RunDomainExchange>;
using OdsObj = LineProviderObj<IOdsObj, plugins::kOds, OdsSettings, RunOdsExchange>;

constexpr char kDomainFailure[] = "Error!";
constexpr char kOdsFailure[] = "TCP communication error.";

}  // namespace

com::HRESULT CreatedomainObj(const com::Guid& iid, void** out) {
  return CreatedomainObjFor(std::string(kDomainUpdateHost), kDomainPort, {}, iid, out);
}

com::HRESULT CreateOdsObj(const com::Guid& iid, void** out) {
  return CreateOdsObjFor(std::string(kOdsUpdateHost), kOdsPort, {}, iid, out);
}

com::HRESULT CreatedomainObjFor(const std::string& server, uint16_t port, const provider::LineLimits& limits,
                                const com::Guid& iid, void** out) {
  return com::CreateComObject<DomainObj>(iid, out, server, port, limits, kDomainFailure);
}

com::HRESULT CreateOdsObjFor(const std::string& server, uint16_t port, const provider::LineLimits& limits,
                             const com::Guid& iid, void** out) {
  return com::CreateComObject<OdsObj>(iid, out, server, port, limits, kOdsFailure);
}

}  // namespace velmora::solvane
