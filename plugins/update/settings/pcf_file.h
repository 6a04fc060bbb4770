#pragma once
// Parsing configuration files (.pcf): the Generic provider's update URL, Basic flag, token line
// and reply rules as a text file the administrator can keep and share. 8-bit text, read and
// written as bytes.
//
// The file is a sequence of entries separated by ";". Each entry is trimmed of spaces, tabs,
// carriage returns and line feeds at both ends; an empty entry is ignored; an entry beginning
// with "'" is a comment; any other entry holding ":=" is a key (the text before the first ":=")
// and a value (the text after it, trimmed of line feeds, tabs and spaces); other entries are
// ignored. Keys are compared exactly:
//   URL                  the complete update URL
//   BASIC_AUTHORIZATION  "true" sets the Basic flag; anything else, or no entry, clears it
//   TOKEN_LINE           the token line
//   PARSE_PARAM1, 2 ...  the reply rules in order, up to the first number without an entry or
//                        with an empty value
// Values are written as they are, so a value holding ";" does not survive a save and a load.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::update {

// A parsed .pcf text: its key and value pairs in file order, duplicates kept.
class PcfReader {
 public:
  // False for an empty text (the pairs are then empty).
  bool Parse(std::string_view text);
  // The value of the first pair with exactly this key; empty when there is none.
  std::string Value(std::string_view key) const;
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

struct PcfSettings {
  std::string url;
  bool basic = false;
  std::string token;
  std::vector<std::string> rules;

  bool operator==(const PcfSettings&) const = default;
};

// The settings a .pcf text holds; nullopt when the text is empty. Missing keys give empty texts,
// a clear flag and no rules.
std::optional<PcfSettings> ReadPcf(std::string_view text);
// The written form: "URL:=...;\r\n", "BASIC_AUTHORIZATION:=true;\r\n" (or false),
// "TOKEN_LINE:=...;\r\n", then "PARSE_PARAM<i>:=<rule>;\r\n" for each rule from 1.
std::string WritePcf(const PcfSettings& settings);

// The largest .pcf file read; a larger one is taken as damaged.
inline constexpr size_t kMaxPcfFileBytes = 256 * 1024;

// Reads a .pcf file: nullopt when it cannot be read, is empty, is larger than kMaxPcfFileBytes,
// is no text (holds a zero byte) or holds no "key:=value" entry at all.
std::optional<PcfSettings> LoadPcfFile(const std::string& path);
// Writes the settings' written form to `path` atomically (the old file stays whole when the
// write fails); false when it could not be written.
bool SavePcfFile(const std::string& path, const PcfSettings& settings);

}  // namespace velmora::update
