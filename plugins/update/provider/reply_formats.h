#pragma once
// The reply formats that providers share, each turning a reply body into an update status and
// the message that goes with it (appended to the worker's error text):
//
// - line replies: every line of two or more characters is kept, the lines joined by ",", and
//   the status is the worst that the provider's classifier gives any line;
// - per-host replies: the i-th part of the body belongs to the i-th host (or record id) of the
//   account; the message holds one entry "<host> ::\t<part>" per host, entries joined by a line
//   feed, and the status is the worst of the parts (an error on one host is never reported as
//   OK);
// - single-host replies: one entry "<host> ::\t<text>".
//
// Statuses are UpdateStatus values; a larger one is worse (Unknown 1, OK 2, Error 3, Critical 4).
// Every line loses a trailing carriage return before it is compared or kept, and every part of a
// per-host reply the line ends at either end (those around a tag or a token are layout), so CRLF
// replies read like LF replies. An empty body is an Error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/update/provider/reply_words.h"

namespace velmora::provider {

std::string_view WithoutTrailingCr(std::string_view text);
// The text without carriage returns and line feeds at its start and end.
std::string_view WithoutLineEnds(std::string_view text);
// The body's lines, split at line feeds, each without a trailing carriage return; the text
// behind the last line feed is a line when it is not empty.
std::vector<std::string_view> ReplyLines(std::string_view body);
// The body up to its first line feed (the whole body when it has none), without a trailing
// carriage return.
std::string_view FirstLine(std::string_view body);

// The worse of two statuses.
int16_t WorseStatus(int16_t a, int16_t b);

// Line replies. Lines of one character or less are skipped. A line the classifier does not
// recognise is kept in the message and leaves the status as it is; the status starts at Unknown.
int16_t ParseLineReply(std::string_view body, const Classifier& classify, std::string& errorText);

// How a per-host body is cut into parts: at `text` (a line feed unless the provider names
// another), which either ends the part it closes (`keptInPart`) or is dropped. An empty `text`
// cuts nothing: the whole body is the one part.
struct PartSeparator {
  std::string_view text = "\n";
  bool keptInPart = false;
};

// Per-host replies. Parts are taken in order; the text behind the last separator is the last
// part, and hosts beyond the parts get an entry with nothing behind " ::\t". Empty parts are not
// classified; the status starts at Unknown.
int16_t ParsePerHostReply(std::string_view body, const std::vector<std::string>& hosts,
                          const PartSeparator& separator, const Classifier& classify, std::string& errorText);

// The per-host reply of one line per host (or record id), in list order, each classified by its
// first word with the provider's reply words.
int16_t ParseLinePerHostReply(std::string_view body, const std::vector<std::string>& hosts, ReplyWords words,
                              std::string& errorText);

// Appends "<host> ::\t<reply>": a single-host reply's message, and each entry of a per-host one.
void AppendHostEntry(std::string& errorText, std::string_view host, std::string_view reply);

}  // namespace velmora::provider
