#pragma once
// The worker shape of the providers whose accounts name DNS records by id and carry the user and
// password in the query (Sitelutions, DnsWidge): "?user=...&pass=...&<ids key>=...&ip=...", https
// unless the record clears it, and one reply line per record id, in id-list order, read by the
// provider's parser.
//
// Record: IdListSettings (plugins/update/settings/url_credentials_settings.h).
//
// A provider gives a description of this form:
//   struct FooProvider {
//     static constexpr std::string_view kUpdateHost = "...";
//     static constexpr std::string_view kPath = "/update";  // before the query
//     static constexpr std::string_view kIdsKey = "&ids=";   // the key of the joined id list
//     static constexpr bool kHasTtl = false;
//     using ReplyParser = FooReplyParser;  // int16_t Parse(body, ids, errorText) const
//   };

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/settings/url_credentials_settings.h"

namespace velmora::update {

template <typename DefaultInterface, int32_t Id, typename Provider>
class IdListObj final : public provider::ProviderObj<DefaultInterface, Id> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    IdListSettings s;
    if (!ReadIdListSettings(record, Provider::kHasTtl, s)) return false;
    ids_.insert(ids_.end(), s.ids.begin(), s.ids.end());
    user_ = std::move(s.user);
    password_ = std::move(s.password);
    ttl_ = std::move(s.ttl);
    https_ = s.https;
    return true;
  }

  com::HRESULT Update(const std::string& address) override {
    std::string url(provider::UpdateScheme(https_));
    url += Provider::kUpdateHost;
    url += Provider::kPath;
    provider::AppendQueryValue(url, "?user=", user_);
    provider::AppendQueryValue(url, "&pass=", password_);
    url += Provider::kIdsKey;
    url += provider::JoinEncoded(ids_);
    provider::AppendQueryValue(url, "&ip=", address);
    if (!ttl_.empty()) provider::AppendQueryValue(url, "&ttl=", ttl_);
    return this->Exchange(url, {}, [this](const provider::Reply& reply, std::string& message) {
      return typename Provider::ReplyParser().Parse(reply.body, ids_, message);
    });
  }

 private:
  std::vector<std::string> ids_;
  std::string user_;
  std::string password_;
  std::string ttl_;  // empty: no "&ttl=" key
  bool https_ = true;
};

}  // namespace velmora::update
