#include "platform/script/letter_case.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>

#include "platform/script/text.h"

namespace velmora::script {

namespace {

enum class Mapping { Upper, Lower, Fold };

// The C.UTF-8 character classes, made once and never changed: the process's own locale stays
// as it is. Null where the C library has no such locale; then only ASCII letters change case.
locale_t Utf8Classes() {
  static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return classes;
}

uint32_t MapCodePoint(uint32_t cp, Mapping mapping) {
  if (cp < 0x80) {
    const bool upper = cp >= 'A' && cp <= 'Z';
    const bool lower = cp >= 'a' && cp <= 'z';
    if (mapping == Mapping::Upper) return lower ? cp - 'a' + 'A' : cp;
    return upper ? cp - 'A' + 'a' : cp;
  }
  const locale_t classes = Utf8Classes();
  if (!classes || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return cp;
  const auto c = static_cast<wint_t>(cp);
  switch (mapping) {
    case Mapping::Upper:
      return static_cast<uint32_t>(towupper_l(c, classes));
    case Mapping::Lower:
      return static_cast<uint32_t>(towlower_l(c, classes));
    case Mapping::Fold:
      return static_cast<uint32_t>(towlower_l(towupper_l(c, classes), classes));
  }
  return cp;
}

// `s` with each character mapped; a character that does not change keeps its bytes. `starts`,
// when given, receives where each character begins in the result, and the result's length.
std::string Mapped(std::string_view s, Mapping mapping, std::vector<size_t>* starts = nullptr) {
  std::string out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    const size_t length = CharLength(s, pos);
    if (starts) starts->push_back(out.size());
    const bool stray = length == 1 && static_cast<unsigned char>(s[pos]) >= 0x80;
    const uint32_t cp = stray ? 0 : CodePointAt(s, pos);
    const uint32_t mapped = stray ? 0 : MapCodePoint(cp, mapping);
    if (mapped == cp) out.append(s, pos, length);
    else out += EncodeUtf8(mapped);
    pos += length;
  }
  if (starts) starts->push_back(out.size());
  return out;
}

}  // namespace

std::string UpperCase(std::string_view s) { return Mapped(s, Mapping::Upper); }
std::string LowerCase(std::string_view s) { return Mapped(s, Mapping::Lower); }
std::string CaseFolded(std::string_view s) { return Mapped(s, Mapping::Fold); }

TextFinder::TextFinder(std::string_view text, std::string_view needle, bool ignoreCase) {
  if (!ignoreCase) {
    searched_ = text;
    needle_ = needle;
    return;
  }
  searched_ = Mapped(text, Mapping::Fold, &searchedStarts_);
  needle_ = CaseFolded(needle);
  textStarts_ = CharOffsets(text);
  if (textStarts_ == searchedStarts_) {
    // Every character kept its byte length: offsets agree.
    textStarts_.clear();
    searchedStarts_.clear();
  }
}

std::optional<TextFinder::Match> TextFinder::Find(size_t from) const {
  const size_t hit = searched_.find(needle_, ToSearched(from));
  if (hit == std::string::npos) return std::nullopt;
  return Match{ToText(hit), ToText(hit + needle_.size())};
}

size_t TextFinder::ToSearched(size_t textOffset) const {
  if (textStarts_.empty()) return textOffset;
  const auto it = std::lower_bound(textStarts_.begin(), textStarts_.end(), textOffset);
  return searchedStarts_[static_cast<size_t>(it - textStarts_.begin())];
}

size_t TextFinder::ToText(size_t searchedOffset) const {
  if (searchedStarts_.empty()) return searchedOffset;
  // A match of stray bytes may begin or end inside a character: the same distance into it,
  // kept within the character as the text has it.
  const auto it = std::upper_bound(searchedStarts_.begin(), searchedStarts_.end(), searchedOffset) - 1;
  const auto i = static_cast<size_t>(it - searchedStarts_.begin());
  if (i + 1 == textStarts_.size()) return textStarts_[i];
  return std::min(textStarts_[i] + (searchedOffset - *it), textStarts_[i + 1]);
}

}  // namespace velmora::script
