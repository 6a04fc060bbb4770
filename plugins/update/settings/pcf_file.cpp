/*
 * Splits .pcf text at semicolons into trimmed key and value pairs kept in file order, maps the
 * known keys onto PcfSettings, and writes settings back as one entry per line. LoadPcfFile reads
 * the file through persist::ReadFile with a size cap and refuses zero bytes and texts without
 * pairs. It then hands the text to ReadPcf. SavePcfFile writes the written form atomically.
 */
#include "plugins/update/settings/pcf_file.h"

#include <algorithm>

#include "platform/persist/atomic_file.h"

namespace velmora::update {

namespace {

constexpr std::string_view kEntryBlanks = " \t\r\n";
// Values are trimmed without carriage returns; a trailing one is already gone because the whole
// entry was trimmed first.
constexpr std::string_view kValueBlanks = " \t\n";
constexpr std::string_view kAssign = ":=";
constexpr std::string_view kUrlKey = "URL";
constexpr std::string_view kBasicKey = "BASIC_AUTHORIZATION";
constexpr std::string_view kTokenKey = "TOKEN_LINE";
constexpr std::string_view kRuleKey = "PARSE_PARAM";

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

bool PcfReader::Parse(std::string_view text) {
  pairs_.clear();
  if (text.empty()) return false;
  size_t start = 0;
  // Using <= handles the piece after the last semicolon, or the whole text when there is none:
  // "A:=1" has size 4, gives one entry and stops at start 5.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = Trim(text.substr(start, end - start), kEntryBlanks);
    start = end + 1;
    if (entry.empty() || entry.front() == '\'') continue;
    const size_t assign = entry.find(kAssign);
    if (assign == std::string_view::npos) continue;
    // The key is not trimmed at its end, so "URL :=" gives the key "URL ", which matches no known
    // key.
    pairs_.emplace_back(std::string(entry.substr(0, assign)),
                        std::string(Trim(entry.substr(assign + kAssign.size()), kValueBlanks)));
  }
  return true;
}

std::string PcfReader::Value(std::string_view key) const {
  const auto pair = std::find_if(pairs_.begin(), pairs_.end(), [key](const auto& p) { return p.first == key; });
  return pair == pairs_.end() ? std::string() : pair->second;
}

std::optional<PcfSettings> ReadPcf(std::string_view text) {
  PcfReader reader;
  if (!reader.Parse(text)) return std::nullopt;
  PcfSettings settings;
  settings.url = reader.Value(kUrlKey);
  settings.basic = reader.Value(kBasicKey) == "true";
  settings.token = reader.Value(kTokenKey);
  for (size_t i = 1;; ++i) {
    std::string rule = reader.Value(std::string(kRuleKey) + std::to_string(i));
    // A missing key and an empty value both end the list, so PARSE_PARAM1 and PARSE_PARAM3 alone
    // yield one rule.
    if (rule.empty()) break;
    settings.rules.push_back(std::move(rule));
  }
  return settings;
}

std::string WritePcf(const PcfSettings& settings) {
  std::string text;
  const auto entry = [&text](std::string_view key, std::string_view value) {
    text += key;
    text += kAssign;
    text += value;
    text += ";\r\n";
  };
  entry(kUrlKey, settings.url);
  entry(kBasicKey, settings.basic ? "true" : "false");
  entry(kTokenKey, settings.token);
  for (size_t i = 0; i < settings.rules.size(); ++i)
    entry(std::string(kRuleKey) + std::to_string(i + 1), settings.rules[i]);
  return text;
}

std::optional<PcfSettings> LoadPcfFile(const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes = persist::ReadFile(path, kMaxPcfFileBytes);
  if (!bytes || std::find(bytes->begin(), bytes->end(), uint8_t{0}) != bytes->end()) return std::nullopt;
  const std::string text(bytes->begin(), bytes->end());
  PcfReader reader;
  // ReadPcf refuses only an empty text, so this parse checks that at least one key and value pair
  // exists before settings are built.
  if (!reader.Parse(text) || reader.Pairs().empty()) return std::nullopt;
  return ReadPcf(text);
}

bool SavePcfFile(const std::string& path, const PcfSettings& settings) {
  // Owner-only: an update URL may hold credentials written into it.
  return persist::WriteFileAtomic(path, WritePcf(settings), 0600);
}

}  // namespace velmora::update
