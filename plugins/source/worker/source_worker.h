#pragma once
// What the Source library's workers share: their IIPSource basics (plug-in id, error text, proxy),
// taking a settings record out of a Variant, and the one way an address leaves a worker.

#include <cstdint>
#include <span>
#include <string>

#include "platform/com/unknown.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"

namespace velmora::source {

using com::BSTR;
using com::HRESULT;

// Whether a worker may report the address (network byte order): 0.0.0.0 and the loopback
// network 127.0.0.0/8 would send every client of the published name nowhere, so a method that
// finds one fails instead.
bool IsPublishableAddress(uint32_t address);

// "192.0.2.1" for an address in network byte order.
std::string DottedAddress(uint32_t address);

// The end of every successful detection: S_OK with the address as dotted text, or E_FAIL (the
// out text untouched) when the address may not be published.
HRESULT ReportAddress(uint32_t address, BSTR* out);

using plugins::WithSettingsRecord;

// The IIPSource methods that a worker of this library answers in the common way: its plug-in id,
// an error text that is always empty (a failure is told by its result code alone), and a proxy
// that is not used. A worker that needs a proxy or keeps an error text overrides them.
template <typename DefaultInterface, int32_t Id>
class SourceWorker : public com::ComObject<DefaultInterface, plugins::IIPSource> {
 public:
  HRESULT GetID(int32_t* pVal) override {
    if (pVal == nullptr) return com::E_POINTER;
    *pVal = Id;
    return com::S_OK;
  }
  HRESULT GetErrorMessage(BSTR* pVal) override {
    if (pVal == nullptr) return com::E_POINTER;
    pVal->clear();
    return com::S_OK;
  }
  HRESULT SetProxy(const BSTR&) override { return com::S_OK; }
};

}  // namespace velmora::source
