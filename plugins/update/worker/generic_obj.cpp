/*
 * Implements the Generic worker, which keeps every field of its record and builds the request only
 * at update time. The address and the joined hosts replace their placeholders first. The
 * credentials then go either into a Basic header or into the URL. The reply is cut into one part
 * per host at the administrator's token, and each part takes its status from the first reply rule
 * whose pattern occurs in it.
 */
#include "plugins/update/worker/generic_obj.h"

#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/provider/url_template.h"
#include "plugins/update/settings/generic_settings.h"
#include "plugins/update/update_classes.h"

namespace velmora::update {

namespace {

using provider::ReplaceLiteral;
using provider::Substitute;

// A placeholder left in the URL goes out as it is written: its "#" would otherwise end the URL's
// query and start a fragment, which is never sent.
std::string KeepLiteral(std::string_view url, std::string_view placeholder) {
  return ReplaceLiteral(url, placeholder, provider::PercentEncode(placeholder));
}

class GenericObj final : public provider::ProviderObj<IGenericObj, plugins::kGeneric> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    GenericSettings s;
    if (!ReadGenericSettings(record, s)) return false;
    // Hosts and rules are appended rather than assigned, so a second ReadSettings on the same
    // worker adds to those already kept.
    hosts_.insert(hosts_.end(), s.hosts.begin(), s.hosts.end());
    user_ = std::move(s.user);
    password_ = std::move(s.password);
    urlTemplate_ = std::move(s.url);
    basic_ = s.basic;
    token_ = std::move(s.token);
    rules_.insert(rules_.end(), s.rules.begin(), s.rules.end());
    return true;
  }

  com::HRESULT Update(const std::string& address) override {
    // The IP and host placeholders are filled in both credential modes; only the user and password
    // placeholders depend on basic_.
    std::string url = Substitute(urlTemplate_, provider::kIpPlaceholder, address);
    url = Substitute(url, provider::kHostPlaceholder, hosts_);
    std::string header;
    if (basic_) {
      header = provider::BasicAuthorizationHeader(user_, password_);
      // With Basic the credential placeholders are not filled. They are encoded where they stand,
      // so the server sees them literally and the credentials travel only in the header.
      url = KeepLiteral(url, provider::kUserNamePlaceholder);
      url = KeepLiteral(url, provider::kPasswordPlaceholder);
    } else {
      url = Substitute(url, provider::kUserNamePlaceholder, user_);
      url = Substitute(url, provider::kPasswordPlaceholder, password_);
    }
    return Exchange(url, header, [this](const provider::Reply& reply, std::string& message) {
      return GenericReplyParser().Parse(reply.body, hosts_, token_, rules_, message);
    });
  }

 private:
  std::vector<std::string> hosts_;
  std::string user_;
  std::string password_;
  std::string urlTemplate_;  // empty until a record was read: the update then fails
  bool basic_ = false;
  std::string token_;
  std::vector<std::string> rules_;
};

}  // namespace

// The rule is split at the first "=". For "a=b=OK" the pattern is "a" and the word is "b=OK",
// which equals no status word and so gives Unknown. The word must equal a table entry exactly,
// case included.
std::optional<ReplyRule> ParseReplyRule(std::string_view rule) {
  const size_t equals = rule.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view word = rule.substr(equals + 1);
  int16_t status = plugins::kStatusUnknown;
  for (const GenericStatusWord& entry : kGenericStatusWords) {
    if (word == entry.word) status = entry.status;
  }
  // The pattern is a view into the caller's rule text and lives only as long as that string does.
  return ReplyRule{rule.substr(0, equals), status};
}

std::optional<int16_t> StatusByRules(std::string_view part, const std::vector<std::string>& rules) {
  for (const std::string& text : rules) {
    // Rules are parsed again for every part. A rule without "=" is skipped, and the next one is
    // tried.
    const std::optional<ReplyRule> rule = ParseReplyRule(text);
    if (rule && part.find(rule->pattern) != std::string_view::npos) return rule->status;
  }
  return std::nullopt;
}

int16_t GenericReplyParser::Parse(std::string_view body, const std::vector<std::string>& hosts, std::string_view token,
                                  const std::vector<std::string>& rules, std::string& errorText) const {
  return provider::ParsePerHostReply(
      body, hosts, provider::PartSeparator{token, false},
      [&rules](std::string_view part) { return StatusByRules(part, rules); }, errorText);
}

com::HRESULT CreateGenericObj(const com::Guid& iid, void** out) { return com::CreateComObject<GenericObj>(iid, out); }

}  // namespace velmora::update
