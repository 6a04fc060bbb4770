#pragma once
// The Generic provider (plug-in id 13): any dynamic-DNS service that takes an HTTP GET. The
// administrator writes the update URL with placeholders, chooses between Basic credentials in a
// header and credentials in the URL, names the token that cuts the reply into one part per host,
// and lists the reply rules that give each part its status.
//
// Record: GenericSettings (plugins/update/settings/generic_settings.h).
//
// The update URL is a whole http:// or https:// URL in which "###HOST###" (the hosts joined by
// ","), "###IP###", "###USERNAME###" and "###PASSWORD###" may stand any number of times; each
// value is percent-encoded where it goes in. With the Basic flag the user and password go in the
// header only, and their placeholders are sent as they are written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

// A reply rule "pattern=status word": the pattern is the text before the first "="; the status
// words are "OK", "ERROR" and "CRITICAL" (any other word stands for Unknown). A rule without
// "=" is no rule.
struct ReplyRule {
  std::string_view pattern;
  int16_t status;
};
std::optional<ReplyRule> ParseReplyRule(std::string_view rule);

// The status that the rules give a part of a reply: the first rule, in list order, whose pattern
// occurs in the part (case counts; anywhere in it, also inside a longer word; an empty pattern
// occurs in every part); nothing when no rule's pattern occurs in it.
std::optional<int16_t> StatusByRules(std::string_view part, const std::vector<std::string>& rules);

// A per-host reply cut at the token line (each part ends before the token; the next one begins
// after the whole token), each part classified by the rules; the account's status is the worst
// of its hosts. A blank token line is no separator: the whole reply is the one part, the first
// host's.
class GenericReplyParser {
 public:
  int16_t Parse(std::string_view body, const std::vector<std::string>& hosts, std::string_view token,
                const std::vector<std::string>& rules, std::string& errorText) const;
};

com::HRESULT CreateGenericObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
