/*
 * Declares the IConfig interface with its interface id, the ids of the Config class, of the type
 * library and of the application, and the Config object that implements IConfig.
 */
#pragma once
// The Config class of the service program's type library. Nothing in the system calls it; every
// method fails at once and touches no out parameter.

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace velmora::engine {

// The methods are pure virtual in this order, so their order fixes the vtable layout a COM client
// of the type library depends on.
struct IConfig : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{5E0F9B89-D291-43B4-944F-8F1CB975D050}");
  virtual com::HRESULT StopUpd() = 0;
  virtual com::HRESULT StartUpd() = 0;
  virtual com::HRESULT IsUpdating(int16_t* isUpd) = 0;
  virtual com::HRESULT QueryAccounts(com::BSTR* bstrAccounts) = 0;
  virtual com::HRESULT StartUpdDomain(int32_t lID) = 0;
  virtual com::HRESULT StopUpdDomain(int32_t lID) = 0;
  virtual com::HRESULT IsDomainUpdating(int32_t lID, int16_t* isUpd) = 0;
  virtual com::HRESULT ForceUpd(int32_t lID) = 0;
  virtual com::HRESULT QueryDetMethods(com::BSTR* bstrDetMethods) = 0;

 protected:
  // Protected and non-virtual: an object cannot be deleted through an IConfig pointer, only
  // released through IUnknown.
  ~IConfig() = default;
};

// Class, library and application ids that go with IConfig.
inline constexpr com::Guid kConfigClsid = com::Guid::Literal("{1BC2621D-F739-4F2E-B6EF-567601C70C7F}");
inline constexpr com::Guid kVelmoraLibId = com::Guid::Literal("{F71AD78A-9E9F-4435-998E-6FB3EF13C032}");
inline constexpr com::Guid kVelmoraAppId = com::Guid::Literal("{2C245DF7-AAEB-4179-BF4F-4D6BF9B63A4E}");

// The parameters are unnamed because no method reads or writes them.
class Config final : public com::ComObject<IConfig> {
 public:
  com::HRESULT StopUpd() override { return com::E_FAIL; }
  com::HRESULT StartUpd() override { return com::E_FAIL; }
  com::HRESULT IsUpdating(int16_t*) override { return com::E_FAIL; }
  com::HRESULT QueryAccounts(com::BSTR*) override { return com::E_FAIL; }
  com::HRESULT StartUpdDomain(int32_t) override { return com::E_FAIL; }
  com::HRESULT StopUpdDomain(int32_t) override { return com::E_FAIL; }
  com::HRESULT IsDomainUpdating(int32_t, int16_t*) override { return com::E_FAIL; }
  com::HRESULT ForceUpd(int32_t) override { return com::E_FAIL; }
  com::HRESULT QueryDetMethods(com::BSTR*) override { return com::E_FAIL; }
};

}  // namespace velmora::engine
