#pragma once
// The three DynDns workers (plug-in ids 1 to 3): custom, static and dynamic DNS accounts of one
// provider. Each reads its record, builds the update URL template and the Basic credentials
// header once, and updates over https or http as the record says; all three read the reply with
// DynDnsReplyParser.
//
// Records: plugins/update/settings/dyndns_settings.h.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/update_classes.h"

namespace velmora::update {

inline constexpr std::string_view kDynDnsUpdateHost = "members.dyndns.org";

// The update URL with "###IP###" still in it.
std::string DynDnsUrlTemplate(DynDnsSystem system, const DynDnsSettings& settings);

// Line replies whose lines are classified by their first word.
class DynDnsReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

template <typename DefaultInterface, int32_t Id, DynDnsSystem System>
class DynDnsObj final : public provider::TemplateProviderObj<DefaultInterface, Id> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    DynDnsSettings settings;
    if (!ReadDynDnsSettings(record, System, settings)) return false;
    this->urlTemplate_ = DynDnsUrlTemplate(System, settings);
    this->extraHeader_ = provider::BasicAuthorizationHeader(settings.user, settings.password);
    return true;
  }
  int16_t ParseReply(const provider::Reply& reply, std::string& message) const override {
    return DynDnsReplyParser().Parse(reply.body, message);
  }
  // Back to a fresh worker: no message, status Unknown, no proxy, no template or header.
  void Reset() override {
    this->ResetState();
    this->ClearTemplate();
  }
};

using DynDnsCustomObj = DynDnsObj<IDynDnsCustomObj, plugins::kDynDnsCustom, DynDnsSystem::Custom>;
using DynDnsStaticObj = DynDnsObj<IDynDnsStaticObj, plugins::kDynDnsStatic, DynDnsSystem::Static>;
using DynDnsDynamicObj = DynDnsObj<IDynDnsDynamicObj, plugins::kDynDnsDynamic, DynDnsSystem::Dynamic>;

com::HRESULT CreateDynDnsCustomObj(const com::Guid& iid, void** out);
com::HRESULT CreateDynDnsStaticObj(const com::Guid& iid, void** out);
com::HRESULT CreateDynDnsDynamicObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
