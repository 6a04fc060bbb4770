/*
 * Cuts reply bodies into lines or per-host parts and classifies each with the provider's
 * classifier. The worst status found is kept, because a larger status value is worse. The kept
 * text is appended to the worker's error text. Line replies join their kept lines with ",";
 * per-host replies write one "<host> ::\t<part>" entry per host, joined by line feeds.
 */
#include "plugins/update/provider/reply_formats.h"

#include <algorithm>

#include "plugins/common/plugin_ids.h"

namespace velmora::provider {

using plugins::kStatusError;
using plugins::kStatusUnknown;

std::string_view WithoutTrailingCr(std::string_view text) {
  // Only one carriage return is removed; "ok\r\r" becomes "ok\r".
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

std::string_view WithoutLineEnds(std::string_view text) {
  const size_t begin = text.find_first_not_of("\r\n");
  if (begin == std::string_view::npos) return {};
  // Example: "\r\nabc\n" gives begin 2 and last 4, so the length is 4 + 1 - 2 = 3 and the result
  // is "abc".
  return text.substr(begin, text.find_last_not_of("\r\n") + 1 - begin);
}

std::vector<std::string_view> ReplyLines(std::string_view body) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < body.size()) {
    // Without a further line feed, find gives npos and min clamps it to the size, so the last line
    // is taken whole. Then pos becomes size + 1 and the loop ends. "a\n" yields only "a", while
    // "a\n\nb" yields "a", "" and "b".
    const size_t end = std::min(body.find('\n', pos), body.size());
    lines.push_back(WithoutTrailingCr(body.substr(pos, end - pos)));
    pos = end + 1;
  }
  return lines;
}

std::string_view FirstLine(std::string_view body) {
  // find gives npos when there is no line feed, and substr then takes the whole body.
  return WithoutTrailingCr(body.substr(0, body.find('\n')));
}

int16_t WorseStatus(int16_t a, int16_t b) { return std::max(a, b); }

int16_t ParseLineReply(std::string_view body, const Classifier& classify, std::string& errorText) {
  if (body.empty()) return kStatusError;
  int16_t status = kStatusUnknown;
  bool first = true;
  for (const std::string_view line : ReplyLines(body)) {
    // Empty and one-character lines are dropped before the comma, so no "," is written for them.
    if (line.size() <= 1) continue;
    if (!first) errorText += ',';
    first = false;
    errorText += line;
    // An unrecognised line stays in the message but leaves the status unchanged; a body with no
    // recognised line stays Unknown.
    if (const auto lineStatus = classify(line)) status = WorseStatus(status, *lineStatus);
  }
  return status;
}

int16_t ParsePerHostReply(std::string_view body, const std::vector<std::string>& hosts,
                          const PartSeparator& separator, const Classifier& classify, std::string& errorText) {
  if (body.empty()) return kStatusError;
  int16_t status = kStatusUnknown;
  size_t pos = 0;
  // Once no separator is left, every later host gets an empty part.
  bool partsLeft = true;
  for (size_t i = 0; i < hosts.size(); ++i) {
    std::string_view part;
    if (partsLeft) {
      // An empty separator cuts nothing (found at every position, it would make every part empty).
      const size_t found = separator.text.empty() ? std::string_view::npos : body.find(separator.text, pos);
      if (found == std::string_view::npos) {
        part = body.substr(pos);
        partsLeft = false;
      } else {
        // Example with a kept separator "</r>" in "a</r>b": the first part is "a</r>" and the next
        // search starts after it, at "b".
        const size_t end = separator.keptInPart ? found + separator.text.size() : found;
        part = body.substr(pos, end - pos);
        pos = found + separator.text.size();
      }
    }
    // Parts are trimmed before both the entry and the classification, so CRLF bodies give the same
    // parts as LF bodies.
    part = WithoutLineEnds(part);
    if (i > 0) errorText += '\n';
    AppendHostEntry(errorText, hosts[i], part);
    // Hosts beyond the parts still get an entry, but an empty part never worsens the status.
    if (part.empty()) continue;
    if (const auto partStatus = classify(part)) status = WorseStatus(status, *partStatus);
  }
  return status;
}

int16_t ParseLinePerHostReply(std::string_view body, const std::vector<std::string>& hosts, ReplyWords words,
                              std::string& errorText) {
  return ParsePerHostReply(
      body, hosts, {}, [words](std::string_view line) { return ClassifyFirstWord(line, words); }, errorText);
}

void AppendHostEntry(std::string& errorText, std::string_view host, std::string_view reply) {
  errorText.append(host);
  errorText.append(" ::\t");
  errorText.append(reply);
}

}  // namespace velmora::provider
