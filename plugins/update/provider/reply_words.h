#pragma once
// How a provider's reply text is matched against its vocabulary: a table of reply words, each
// standing for an update status, and the ways providers compare a line (or a part of a reply)
// with it. A classifier answers the status of the first table word that matches, or nothing.
//
// A first word or a whole line is compared whole. A word searched for inside a line is found
// anywhere in it, also inside a longer word ("Error" in "ErrorCode", "success" in
// "unsuccessful"), so the order of the provider's table decides which word counts.

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "platform/text/ascii_case.h"
#include "plugins/common/plugin_ids.h"

namespace velmora::provider {

struct ReplyWord {
  std::string_view word;
  int16_t status;  // an UpdateStatus
};
using ReplyWords = std::span<const ReplyWord>;

// A reply code that the provider's table explains: the code, the message reported in its place
// and its status. Found with FindWhole.
struct ReplyCode {
  std::string_view word;
  std::string_view message;
  int16_t status;  // an UpdateStatus
};

// What a reply parser asks of a line or part: its status, or nothing when it is not recognised.
using Classifier = std::function<std::optional<int16_t>(std::string_view line)>;

// The text before the first space when that space is not the first character; otherwise the
// whole text (a text beginning with a space is compared whole).
std::string_view FirstWord(std::string_view text);

// The first entry of a table (of ReplyWord or any entry with a `word`) whose word equals the
// whole text without regard to case; nullptr when none does. For providers that report the
// table's own text or a text of their own for the entry found.
template <typename Entries>
auto FindWhole(std::string_view text, const Entries& entries) -> decltype(&*std::begin(entries)) {
  for (const auto& entry : entries) {
    if (text::EqualsNoCase(text, entry.word)) return &entry;
  }
  return nullptr;
}

// The line's first word, compared whole and without regard to case with each table word.
std::optional<int16_t> ClassifyFirstWord(std::string_view line, ReplyWords words);
// The whole line, compared without regard to case with each table word.
std::optional<int16_t> ClassifyWhole(std::string_view line, ReplyWords words);
// The first table word, in table order, that occurs anywhere in the line (case counts).
std::optional<int16_t> ClassifyContainedWord(std::string_view line, ReplyWords words);

// The return codes of the DynDns update protocol, which other providers answer with too.
inline constexpr ReplyWord kDynDnsReturnWords[] = {
    {"good", plugins::kStatusOk},          {"nochg", plugins::kStatusOk},
    {"badsys", plugins::kStatusCritical},  {"badagent", plugins::kStatusCritical},
    {"badauth", plugins::kStatusCritical}, {"!donator", plugins::kStatusCritical},
    {"notfqdn", plugins::kStatusCritical}, {"nohost", plugins::kStatusCritical},
    {"!yours", plugins::kStatusCritical},  {"abuse", plugins::kStatusCritical},
    {"numhost", plugins::kStatusCritical}, {"dnserr", plugins::kStatusCritical},
    {"911", plugins::kStatusCritical},
};

}  // namespace velmora::provider
