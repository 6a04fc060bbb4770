/*
 * Matches a line against a provider's table of reply words in table order. The first entry that
 * matches gives its status, and no match gives nothing. ClassifyFirstWord and ClassifyWhole
 * compare whole texts without regard to case. ClassifyContainedWord searches for each word inside
 * the line, with case counting.
 */
#include "plugins/update/provider/reply_words.h"

namespace velmora::provider {

namespace {

template <typename Match>
std::optional<int16_t> FirstMatch(ReplyWords words, Match&& match) {
  for (const ReplyWord& entry : words) {
    if (match(entry.word)) return entry.status;
  }
  return std::nullopt;
}

}  // namespace

std::string_view FirstWord(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == 0 || space == std::string_view::npos) return text;
  return text.substr(0, space);
}

std::optional<int16_t> ClassifyFirstWord(std::string_view line, ReplyWords words) {
  const std::string_view first = FirstWord(line);
  return FirstMatch(words, [&](std::string_view word) { return text::EqualsNoCase(first, word); });
}

std::optional<int16_t> ClassifyWhole(std::string_view line, ReplyWords words) {
  if (const ReplyWord* entry = FindWhole(line, words)) return entry->status;
  return std::nullopt;
}

std::optional<int16_t> ClassifyContainedWord(std::string_view line, ReplyWords words) {
  // This is a case-sensitive substring search, so an earlier table word found inside a longer word
  // wins.
  return FirstMatch(words, [&](std::string_view word) { return line.find(word) != std::string_view::npos; });
}

}  // namespace velmora::provider
