#pragma once
// ProviderObj: the shape of every dynamic-DNS update worker of the Update, Brantix and Solvane
// libraries. The service creates a fresh worker for each account update and calls SetProxy
// (when it has a proxy), SetData (the account's settings record), DoEntryPoint (the address),
// GetErrorStatus and GetErrorMessage, then releases it.
//
// A provider derives from ProviderObj<its default interface, its PluginId> and gives three
// things: how its settings record is read (ReadSettings), how an update is made (Update, which
// builds the URL and calls Exchange with the provider's reply parser) and, where the provider
// has one, what InitData resets (Reset). Everything else is shared: the status and error text,
// the proxy, the HTTP exchange and its failure rules. Providers whose URL is fixed once the
// record is read derive from TemplateProviderObj instead and give only ReadSettings (building
// the template and header), ParseReply and Reset.
//
//   class FooObj final : public provider::ProviderObj<IFooObj, plugins::kFoo> {
//     bool ReadSettings(plugins::SettingsReader& record) override { ... }
//     HRESULT Update(const std::string& address) override {
//       return Exchange(url, header, [&](const provider::Reply& reply, std::string& message) {
//         return provider::ParseLineReply(reply.body, classify, message);
//       });
//     }
//   };

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/unknown.h"
#include "platform/http/http_client.h"
#include "platform/http/proxy_setting.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/common/settings_fields.h"
#include "plugins/common/settings_record.h"
#include "plugins/update/provider/url_template.h"

namespace velmora::provider {

using com::BSTR;
using com::HRESULT;

// A provider's reply as its parser sees it.
struct Reply {
  int httpStatus = -1;
  std::string_view body;
};

// Reads a settings flag: set only by the value exactly 1. False when the record has ended.
bool ReadFlag(plugins::SettingsReader& record, bool& flag);

// The members and rules that do not depend on the worker's class.
class ProviderState {
 protected:
  // A proxy text, a host, ":" and a port, replaces the proxy; an empty text or one without ":"
  // changes nothing.
  void ApplyProxy(std::string_view text);
  // Empties the error text and the proxy; the status stays.
  void ClearMessageAndProxy();
  // Empties the error text and the proxy and sets the status back to Unknown.
  void ResetState();

  // Any HTTP status is parsed (see Exchange).
  static constexpr int kAnyStatus = -1;

  // One update request: a GET of `url` with the extra header line (none when empty), through
  // the proxy when one is set. When a whole reply with a status line and a non-empty body
  // arrives (with exactly `requiredStatus` where the provider needs one), `parse` turns it into
  // the status (appending its message to the error text) and the result is S_OK; otherwise the
  // status is Error, why the exchange failed is appended to the error text and the result is
  // E_FAIL.
  template <typename Parse>
  HRESULT Exchange(const std::string& url, const std::string& extraHeader, Parse&& parse,
                   int requiredStatus = kAnyStatus) {
    status_ = plugins::kStatusError;
    const std::optional<http::Response> response = Fetch(url, extraHeader, &errorText_);
    if (!response) return com::E_FAIL;
    if (requiredStatus != kAnyStatus && response->status != requiredStatus) {
      errorText_ += UnexpectedStatusText(response->status);
      return com::E_FAIL;
    }
    status_ = parse(Reply{response->status, response->body}, errorText_);
    return com::S_OK;
  }

  // The completed reply of a GET (through the proxy when one is set), or nothing when the
  // exchange failed or brought no status or body; then why is appended to `failure` (when given).
  std::optional<http::Response> Fetch(const std::string& url, const std::string& extraHeader,
                                      std::string* failure = nullptr) const;
  static std::string UnexpectedStatusText(int status);
  // True when requests go through a proxy (a host and a usable port).
  bool HasProxy() const;
  // The proxy setting as SetProxy left it.
  const http::ProxySetting& Proxy() const { return proxy_; }

  std::string errorText_;
  int16_t status_ = plugins::kStatusUnknown;

 private:
  http::ProxySetting proxy_;
};

template <typename DefaultInterface, int32_t Id>
class ProviderObj : public com::ComObject<DefaultInterface, plugins::IIPUpdate>, public ProviderState {
 public:
  HRESULT GetID(int32_t* pVal) override {
    if (pVal == nullptr) return com::E_POINTER;
    *pVal = Id;
    return com::S_OK;
  }
  HRESULT GetErrorMessage(BSTR* pVal) override {
    if (pVal == nullptr) return com::E_POINTER;
    return com::ComTry([&] {
      *pVal = errorText_;
      return com::S_OK;
    });
  }
  HRESULT GetErrorStatus(int16_t* pVal) override {
    if (pVal == nullptr) return com::E_POINTER;
    *pVal = status_;
    return com::S_OK;
  }
  HRESULT SetProxy(const BSTR& bstrProxy) override {
    return com::ComTry([&] {
      ApplyProxy(bstrProxy);
      return com::S_OK;
    });
  }
  // Only a settings record is read; any other Variant changes nothing. A record that ends
  // before all of the provider's fields are read is refused whole, leaving the worker without
  // those settings.
  HRESULT SetData(const com::Variant& varValue) override {
    return com::ComTry([&] {
      if (const auto bytes = plugins::SettingsFromVariant(varValue)) {
        plugins::SettingsReader record(*bytes);
        ReadSettings(record);
      }
      return com::S_OK;
    });
  }
  HRESULT DoEntryPoint(const BSTR& bstrIPAdress) override {
    return com::ComTry([&] {
      errorText_.clear();
      return Update(bstrIPAdress);
    });
  }
  HRESULT InitData() override {
    return com::ComTry([&] {
      Reset();
      return com::S_OK;
    });
  }

 protected:
  // Reads the provider's record; returns false (having kept nothing) when it ends too early.
  virtual bool ReadSettings(plugins::SettingsReader& record) = 0;
  // The update with the error text already emptied.
  virtual HRESULT Update(const std::string& address) = 0;
  // What InitData resets; nothing unless the provider says so.
  virtual void Reset() {}
};

// The template form of a worker: ReadSettings builds the whole URL template (with "###IP###"
// still in it) and the extra header once, and every update only puts the address into a copy of
// the template. A provider of this form builds urlTemplate_ and extraHeader_ and gives its reply
// parser.
template <typename DefaultInterface, int32_t Id>
class TemplateProviderObj : public ProviderObj<DefaultInterface, Id> {
 protected:
  HRESULT Update(const std::string& address) final {
    return this->Exchange(Substitute(urlTemplate_, kIpPlaceholder, address), extraHeader_,
                          [this](const Reply& reply, std::string& message) { return ParseReply(reply, message); });
  }
  // The status of a reply; its message is appended to `message`.
  virtual int16_t ParseReply(const Reply& reply, std::string& message) const = 0;
  // Forgets the template and the header: the next update fails without a request.
  void ClearTemplate() {
    urlTemplate_.clear();
    extraHeader_.clear();
  }

  std::string urlTemplate_;  // empty until a record was read: the update then fails
  std::string extraHeader_;
};

// A field-form worker whose settings record is described by a Settings type (see
// plugins/common/settings_fields.h): SetData reads the record into settings_, appending list
// items to the lists already held and refusing a record that ends early whole. A provider of
// this form gives only Update.
template <typename DefaultInterface, int32_t Id, typename Settings>
class RecordProviderObj : public ProviderObj<DefaultInterface, Id> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) final { return plugins::ReadFields(record, settings_); }

  Settings settings_;
};

}  // namespace velmora::provider
