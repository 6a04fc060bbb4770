/*
 * Holds the fixed table of what-is-my-IP pages and cuts an IPv4 address out of a fetched body.
 * FindRemotePage maps a settings row id to its entry by a linear search over kPages. An
 * IpPageParser is built on that entry and may be given the HTTP status. Its Parse picks where the
 * address should start by the entry's rule and hands that position to LeadingAddress. The parser
 * keeps a reference to the entry, and the entries of kPages live for the whole program.
 */
#include "plugins/source/worker/remote_pages.h"

#include "plugins/common/dotted_quad.h"
#include "plugins/source/settings/remote_settings.h"

namespace velmora::source {

namespace {

constexpr size_t kMaxAddressRun = 15;

// Ids equal positions in the array. Row 0 is the only page whose body is parsed whatever the HTTP
// status.
constexpr RemotePage kPages[] = {
    {0, kRemotePageUrls[0], PageRule::Marker, "Current IP Address: ", false},
    {1, kRemotePageUrls[1], PageRule::Start, {}, true},
    {2, kRemotePageUrls[2], PageRule::Trimmed, {}, true},
    {3, kRemotePageUrls[3], PageRule::Marker, "Current Address: ", true},
    {4, kRemotePageUrls[4], PageRule::Marker, "Current IP Address: ", true},
    {5, kRemotePageUrls[5], PageRule::Start, {}, true},
    {6, kRemotePageUrls[6], PageRule::Start, {}, true},
};

bool IsAddressCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

std::span<const RemotePage> RemotePageTable() { return kPages; }

const RemotePage* FindRemotePage(int32_t id) {
  for (const RemotePage& page : kPages) {
    if (page.id == id) return &page;
  }
  return nullptr;
}

std::string LeadingAddress(std::string_view text, size_t pos) {
  if (pos > text.size()) return {};
  size_t end = pos;
  while (end < text.size() && end - pos < kMaxAddressRun && IsAddressCharacter(text[end])) ++end;
  const std::string_view run = text.substr(pos, end - pos);
  // The broadcast address passes the dotted-quad check, so it is turned away here by name.
  if (!plugins::IsDottedQuad(run) || run == "255.255.255.255") return {};
  return std::string(run);
}

std::string IpPageParser::Parse(std::string_view body) const {
  // httpStatus_ starts at -1, so a page that needs 200 yields nothing until SetHttpStatus(200) has
  // been called.
  if (page_.needsStatus200 && httpStatus_ != 200) return {};
  switch (page_.rule) {
    case PageRule::Marker: {
      const size_t found = body.find(page_.marker);
      if (found == std::string_view::npos) return {};
      return LeadingAddress(body, found + page_.marker.size());
    }
    case PageRule::Start:
      return LeadingAddress(body, 0);
    case PageRule::Trimmed: {
      constexpr std::string_view kTrimmed = "\n\t ";
      const size_t first = body.find_first_not_of(kTrimmed);
      if (first == std::string_view::npos) return {};
      const size_t last = body.find_last_not_of(kTrimmed);
      return LeadingAddress(body.substr(first, last - first + 1), 0);
    }
  }
  // Reached only for a rule value outside the enumerators.
  return {};
}

}  // namespace velmora::source
