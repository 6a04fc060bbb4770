#pragma once
// The what-is-my-IP pages of the web-page address source: seven built-in pages of dynamic-DNS
// providers, each fetched over http on the default port, and the rule that cuts the public
// address out of each page.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora::source {

enum class PageRule {
  Marker,   // the address right after the first occurrence of a marker text
  Start,    // the address at the start of the body
  Trimmed,  // the address at the start of the body once line feeds, tabs and blanks are trimmed
};

struct RemotePage {
  int32_t id;             // the row id that the settings record stores
  std::string_view url;
  PageRule rule;
  std::string_view marker;  // PageRule::Marker only
  bool needsStatus200;      // otherwise the HTTP status is not looked at
};

// The seven pages, row ids 0 to 6 in this order; the view lists their URLs in this order.
std::span<const RemotePage> RemotePageTable();
// The page of a row id; null when no row has that id.
const RemotePage* FindRemotePage(int32_t id);

// The leading address run of `text` at `pos`: the longest run of decimal digits and "." of at
// most 15 characters, taken only when it is a strict dotted quad other than 255.255.255.255.
// Empty otherwise.
std::string LeadingAddress(std::string_view text, size_t pos);

// Cuts the address out of one page's body by the page's rule.
class IpPageParser {
 public:
  explicit IpPageParser(const RemotePage& page) : page_(page) {}
  void SetHttpStatus(int status) { httpStatus_ = status; }
  // The address text; empty when the page's rule finds none.
  std::string Parse(std::string_view body) const;

 private:
  const RemotePage& page_;
  int httpStatus_ = -1;
};

}  // namespace velmora::source
