#pragma once
// Letter case of script text over all of Unicode, as the C library's C.UTF-8 locale maps it:
// UCase and LCase, and the comparisons that ignore case (StrComp, InStr, Replace, Split, Filter
// with vbTextCompare, a Dictionary in text mode). Each character maps to one character ("ß"
// stays "ß"), so character positions in a mapped text are those of the text it came from; its
// byte length may differ. Stray bytes of malformed text stay as they are.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::script {

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// The form in which texts that differ only in case are equal: each character's lower case
// taken from its upper case, so that letters with two lower forms ("σ" and "ς") agree.
std::string CaseFolded(std::string_view s);

// Finds one text in another, byte for byte or, with `ignoreCase`, letters of either case alike.
// Offsets are bytes of the searched text as given, whatever folding did to its byte lengths.
class TextFinder {
 public:
  TextFinder(std::string_view text, std::string_view needle, bool ignoreCase);

  struct Match {
    size_t begin = 0;
    size_t end = 0;
  };
  // The first match that begins at or after byte `from` (a character boundary) of the text.
  std::optional<Match> Find(size_t from) const;

 private:
  size_t ToSearched(size_t textOffset) const;
  size_t ToText(size_t searchedOffset) const;

  std::string searched_;  // the text as it is searched: folded when case is ignored
  std::string needle_;
  // When folding changed the byte length of a character: where each character begins in the
  // text and in the searched form, with both lengths at the end.
  std::vector<size_t> textStarts_;
  std::vector<size_t> searchedStarts_;
};

}  // namespace velmora::script
