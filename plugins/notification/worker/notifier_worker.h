#pragma once
// What the Notification library's workers share: their INotif basics (plug-in id, an error text
// that GetErrorMessage hands out, a proxy that is not used) and taking a settings record out of a
// Variant.

#include <cstdint>
#include <span>
#include <string>

#include "platform/com/unknown.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_record.h"

namespace velmora::notification {

using com::BSTR;
using com::HRESULT;

// Whether reading the error text clears it.
enum class ErrorReading { Clears, Keeps };

using plugins::WithSettingsRecord;

template <typename DefaultInterface, int32_t Id, ErrorReading Reading>
class NotifierWorker : public com::ComObject<DefaultInterface, plugins::INotif> {
 public:
  HRESULT GetID(int32_t* pVal) override {
    if (pVal == nullptr) return com::E_POINTER;
    *pVal = Id;
    return com::S_OK;
  }
  HRESULT GetErrorMessage(BSTR* pVal) override {
    if (pVal == nullptr) return com::E_POINTER;
    return com::ComTry([&] {
      *pVal = error_;
      if constexpr (Reading == ErrorReading::Clears) error_.clear();
      return com::S_OK;
    });
  }
  HRESULT SetProxy(const BSTR&) override { return com::S_OK; }

 protected:
  std::string error_;  // the last failure
};

}  // namespace velmora::notification
