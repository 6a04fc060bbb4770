#include "plugins/update/provider/reply_words.h"

namespace velmora::provider {

namespace {

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

bool ContainsWord(std::string_view text, std::string_view word) {
  if (word.empty()) return true;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    const bool joinedBefore = at > 0 && IsAlnum(word.front()) && IsAlnum(text[at - 1]);
    const bool joinedAfter = end < text.size() && IsAlnum(word.back()) && IsAlnum(text[end]);
    if (!joinedBefore && !joinedAfter) return true;
  }
  return false;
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
  return FirstMatch(words, [&](std::string_view word) { return ContainsWord(line, word); });
}

}  // namespace velmora::provider
