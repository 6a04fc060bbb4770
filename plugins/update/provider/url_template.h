#pragma once
// Update URLs built from templates: literal placeholders such as "###IP###" stand where the
// account's values go. Every value put into a URL is percent-encoded (RFC 3986: the unreserved
// characters A-Z a-z 0-9 "-" "." "_" "~" stay as they are, every other byte becomes "%" and two
// upper-case hexadecimal digits), so a value can never add a query key, end the path or reach
// another host. Lists (several hosts or record ids) are joined with "," after each element is
// encoded.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::provider {

inline constexpr std::string_view kIpPlaceholder = "###IP###";
inline constexpr std::string_view kHostPlaceholder = "###HOST###";
inline constexpr std::string_view kDomainPlaceholder = "###DOMAIN###";
inline constexpr std::string_view kUserNamePlaceholder = "###USERNAME###";
inline constexpr std::string_view kPasswordPlaceholder = "###PASSWORD###";
inline constexpr std::string_view kIdPlaceholder = "###ID###";
inline constexpr std::string_view kTokenPlaceholder = "###TOKEN###";
inline constexpr std::string_view kCredentialsPlaceholder = "###CREDENTIALS###";

// The address that a provider's offline flag sends in place of the current one.
inline constexpr std::string_view kOfflineAddress = "0.0.0.0";

// The start of an update URL: "https://" when the account asks for https, else "http://".
std::string_view UpdateScheme(bool https);

std::string PercentEncode(std::string_view value);
// Each element percent-encoded, joined with ",".
std::string JoinEncoded(const std::vector<std::string>& values);

// The text without blanks, tabs, carriage returns and line feeds at either end.
std::string_view TrimWhiteSpace(std::string_view text);
// Each element so trimmed: the host lists that providers join and report.
std::vector<std::string> TrimmedEach(const std::vector<std::string>& values);

// Replaces every occurrence of `placeholder` in `text`, left to right, with `replacement` as it
// stands; the text put in is not searched again. For header templates and for values already
// encoded.
std::string ReplaceLiteral(std::string_view text, std::string_view placeholder, std::string_view replacement);

// ReplaceLiteral with the value percent-encoded: the way a value goes into a URL.
std::string Substitute(std::string_view url, std::string_view placeholder, std::string_view value);
// The same with a list, joined as JoinEncoded does.
std::string Substitute(std::string_view url, std::string_view placeholder, const std::vector<std::string>& values);

// A placeholder and the value put in its place.
struct UrlValue {
  std::string_view placeholder;
  std::string_view value;
};
// The template with every placeholder replaced by its value, percent-encoded (Substitute for
// each, in the order given).
std::string FillTemplate(std::string_view url, std::initializer_list<UrlValue> values);

// Appends a query key and its value, such as "&mx=" and the mail exchanger, the value
// percent-encoded.
void AppendQueryValue(std::string& url, std::string_view keyPrefix, std::string_view value);

}  // namespace velmora::provider
