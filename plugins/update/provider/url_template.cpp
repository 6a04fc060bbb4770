/*
 * Percent-encodes values and puts them in place of literal placeholders in URL templates.
 * ReplaceLiteral does the plain search and replace, and Substitute pairs it with PercentEncode for
 * one value or JoinEncoded for a list. FillTemplate runs Substitute once per placeholder in the
 * given order. Since an encoded value holds no '#', text inserted by one step cannot be taken for
 * a placeholder by a later one.
 */
#include "plugins/update/provider/url_template.h"

namespace velmora::provider {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string_view UpdateScheme(bool https) { return https ? "https://" : "http://"; }

std::string PercentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    // The cast keeps bytes above 0x7F from turning negative, so c >> 4 and c & 0x0F each index
    // kHex in 0..15; 0xC3 gives 'C' then '3'.
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string JoinEncoded(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    // Commas go in between elements only after each is encoded, so an element's own comma becomes
    // %2C and stays apart from the separators.
    if (i > 0) out += ',';
    out += PercentEncode(values[i]);
  }
  return out;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\r\n";
  const size_t begin = text.find_first_not_of(kWhiteSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kWhiteSpace) + 1 - begin);
}

std::vector<std::string> TrimmedEach(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const auto& value : values) out.emplace_back(TrimWhiteSpace(value));
  return out;
}

std::string ReplaceLiteral(std::string_view text, std::string_view placeholder, std::string_view replacement) {
  // An empty placeholder would match at every position without moving pos, so the text is returned
  // unchanged instead.
  if (placeholder.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (size_t found = text.find(placeholder); found != std::string_view::npos;
       found = text.find(placeholder, pos)) {
    out.append(text.substr(pos, found - pos));
    out.append(replacement);
    // Searching resumes after the match in the original text, so nothing in the replacement is
    // ever searched.
    pos = found + placeholder.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string Substitute(std::string_view url, std::string_view placeholder, std::string_view value) {
  return ReplaceLiteral(url, placeholder, PercentEncode(value));
}

std::string Substitute(std::string_view url, std::string_view placeholder, const std::vector<std::string>& values) {
  return ReplaceLiteral(url, placeholder, JoinEncoded(values));
}

std::string FillTemplate(std::string_view url, std::initializer_list<UrlValue> values) {
  std::string out(url);
  for (const UrlValue& value : values) out = Substitute(out, value.placeholder, value.value);
  return out;
}

void AppendQueryValue(std::string& url, std::string_view keyPrefix, std::string_view value) {
  url.append(keyPrefix);
  url.append(PercentEncode(value));
}

}  // namespace velmora::provider
