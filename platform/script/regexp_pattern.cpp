#include "platform/script/regexp_pattern.h"

#include <cstdio>

#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
bool IsHex(char c) { return IsDigit(c) || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f'); }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string HexEscape(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", value & 0xFFu);
  return text;
}

// Capturing groups in the pattern: "(" not escaped, not in a class, not followed by "?".
int CountGroups(std::string_view p) {
  int groups = 0;
  bool inClass = false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (inClass) {
      if (p[i] == ']') inClass = false;
    } else if (p[i] == '[') {
      size_t j = i + 1;
      if (j < p.size() && p[j] == '^') ++j;
      if (j < p.size() && p[j] == ']') i = j;  // "[]" and "[^]" end at once
      else inClass = true;
    } else if (p[i] == '(' && (i + 1 >= p.size() || p[i + 1] != '?')) {
      ++groups;
    }
  }
  return groups;
}

class Translator {
 public:
  explicit Translator(std::string_view p) : p_(p), groups_(CountGroups(p)) {}

  TranslatedPattern Run() {
    while (pos_ < p_.size() && error_ == 0) {
      const char c = p_[pos_];
      if (c == '\\') {
        Escape(false);
      } else if (c == '[') {
        Class();
      } else if (c == '(') {
        Group();
      } else if (c == '*' || c == '+' || c == '?') {
        out_ += c;
        ++pos_;
        AfterQuantifier();
      } else if (c == '{') {
        Brace();
      } else {
        Copy();
      }
    }
    TranslatedPattern result;
    result.error = error_;
    if (error_ == 0) result.pcre = std::move(out_);
    return result;
  }

 private:
  // One whole character, as it stands.
  void Copy() {
    const size_t length = CharLength(p_, pos_);
    out_.append(p_.substr(pos_, length));
    pos_ += length;
  }

  // After a quantifier: "?" makes it lazy; "+" would make it possessive, which the language
  // lacks.
  void AfterQuantifier() {
    if (pos_ < p_.size() && p_[pos_] == '?') {
      out_ += '?';
      ++pos_;
    } else if (pos_ < p_.size() && p_[pos_] == '+') {
      error_ = error::kRegExpQuantifier;
    }
  }

  // "{n}", "{n,}" or "{n,m}" is a quantifier; any other "{" is the character.
  void Brace() {
    size_t i = pos_ + 1;
    const size_t digitsStart = i;
    while (i < p_.size() && IsDigit(p_[i])) ++i;
    bool quantifier = i > digitsStart;
    if (quantifier && i < p_.size() && p_[i] == ',') {
      ++i;
      while (i < p_.size() && IsDigit(p_[i])) ++i;
    }
    quantifier = quantifier && i < p_.size() && p_[i] == '}';
    if (!quantifier) {
      out_ += "\\{";
      ++pos_;
      return;
    }
    out_.append(p_.substr(pos_, i + 1 - pos_));
    pos_ = i + 1;
    AfterQuantifier();
  }

  void Group() {
    if (pos_ + 1 < p_.size() && p_[pos_ + 1] == '?') {
      const char kind = pos_ + 2 < p_.size() ? p_[pos_ + 2] : '\0';
      if (kind != ':' && kind != '=' && kind != '!') {
        error_ = error::kRegExpSyntax;
        return;
      }
      out_.append(p_.substr(pos_, 3));
      pos_ += 3;
      return;
    }
    out_ += '(';
    ++pos_;
  }

  void Class() {
    out_ += '[';
    ++pos_;
    if (pos_ < p_.size() && p_[pos_] == '^') {
      out_ += '^';
      ++pos_;
    }
    // "[]" matches nothing and "[^]" anything, as in ECMAScript (ALLOW_EMPTY_CLASS).
    if (pos_ < p_.size() && p_[pos_] == ']') {
      out_ += ']';
      ++pos_;
      return;
    }
    while (pos_ < p_.size() && error_ == 0) {
      const char c = p_[pos_];
      if (c == ']') {
        out_ += ']';
        ++pos_;
        return;
      }
      if (c == '\\') {
        Escape(true);
      } else if (c == '[') {
        out_ += "\\[";
        ++pos_;
      } else {
        Copy();
      }
    }
    if (error_ == 0) error_ = error::kRegExpBracket;
  }

  // An escape at pos_ (the backslash).
  void Escape(bool inClass) {
    if (pos_ + 1 >= p_.size()) {
      error_ = error::kRegExpSyntax;  // a pattern cannot end with a lone backslash
      return;
    }
    const char c = p_[pos_ + 1];
    pos_ += 2;
    switch (c) {
      case 'd': case 'D': case 'w': case 'W': case 's': case 'S':
      case 'n': case 'r': case 't': case 'f':
        out_ += '\\';
        out_ += c;
        return;
      case 'b':
        out_ += inClass ? "\\x08" : "\\b";
        return;
      case 'B':
        out_ += inClass ? "B" : "\\B";
        return;
      case 'v':
        out_ += "\\x0b";
        return;
      case 'c':
        if (pos_ < p_.size() && IsAsciiLetter(p_[pos_])) {
          out_ += HexEscape(static_cast<unsigned>(p_[pos_]) % 32);
          ++pos_;
        } else {
          out_ += "\\\\c";  // no control letter: a backslash and "c"
        }
        return;
      case 'x':
        if (pos_ + 1 < p_.size() && IsHex(p_[pos_]) && IsHex(p_[pos_ + 1])) {
          out_ += "\\x";
          out_.append(p_.substr(pos_, 2));
          pos_ += 2;
        } else {
          out_ += 'x';
        }
        return;
      case 'u':
        if (pos_ + 3 < p_.size() && IsHex(p_[pos_]) && IsHex(p_[pos_ + 1]) && IsHex(p_[pos_ + 2]) &&
            IsHex(p_[pos_ + 3])) {
          out_ += "\\u";
          out_.append(p_.substr(pos_, 4));
          pos_ += 4;
        } else {
          out_ += 'u';
        }
        return;
      default:
        break;
    }
    if (IsDigit(c)) {
      Number(c, inClass);
      return;
    }
    if (IsAsciiLetter(c)) {
      out_ += c;  // no meaning of its own: the letter
      return;
    }
    // Any other character stands for itself.
    out_ += '\\';
    --pos_;
    Copy();
  }

  // "\" and a digit: a back reference to a group the pattern has, else an octal character.
  void Number(char first, bool inClass) {
    size_t end = pos_;
    while (end < p_.size() && IsDigit(p_[end])) ++end;
    const std::string_view digits = p_.substr(pos_ - 1, end - pos_ + 1);
    if (first != '0' && !inClass) {
      int value = 0;
      for (char d : digits) {
        value = value * 10 + (d - '0');
        if (value > groups_) break;  // more digits only make it larger: no group has that number
      }
      if (value <= groups_) {
        out_ += "(?:\\" + std::to_string(value) + ")";
        pos_ = end;
        return;
      }
    }
    if (!IsOctal(first)) {
      out_ += first;  // \8 and \9 without such a group: the digit
      return;
    }
    // Up to three octal digits, while the value stays a byte.
    unsigned value = static_cast<unsigned>(first - '0');
    size_t i = pos_;
    while (i < p_.size() && i < pos_ + 2 && IsOctal(p_[i]) && value * 8 + static_cast<unsigned>(p_[i] - '0') <= 0377) {
      value = value * 8 + static_cast<unsigned>(p_[i] - '0');
      ++i;
    }
    out_ += HexEscape(value);
    pos_ = i;
  }

  std::string_view p_;
  int groups_;
  size_t pos_ = 0;
  std::string out_;
  int32_t error_ = 0;
};

}  // namespace

TranslatedPattern TranslatePattern(std::string_view pattern) { return Translator(pattern).Run(); }

}  // namespace velmora::script
