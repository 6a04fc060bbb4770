/*
 * Turns script text into tokens in one left-to-right pass of a private Lexer, which Tokenize
 * creates and runs once. Run looks at the current byte and hands off to a reader for each kind of
 * token. Each reader advances pos_ and appends its token through Emit or EmitAt, which record the
 * line, the column counted from lineStart_, and whether blanks came before. The space_ flag and
 * the last token in tokens_ carry context between readers: they decide whether "." starts a number
 * and whether "Rem" opens a comment. Any error throws CompileError and ends the scan.
 */
#include "platform/script/lexer.h"

#include "platform/script/conversions.h"
#include "platform/script/dates.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

// An identifier of 255 characters passes; one of 256 fails with kIdentifierTooLong.
constexpr size_t kMaxIdentifier = 255;

// Only ASCII letters count, so a byte of a non-ASCII character starts no token and reaches
// ReadSymbol, which fails with kInvalidCharacter.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Line ends are not blanks: they produce Newline tokens, which end statements.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

class Lexer {
 public:
  Lexer(std::string_view text, uint32_t firstLine) : s_(text), line_(firstLine) {}

  // The End token appended after the loop is last whenever Run returns. tokens_ is moved out, so
  // each Lexer runs once.
  std::vector<Token> Run() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (IsBlank(c)) {
        ++pos_;
        space_ = true;
      } else if (c == '\r' || c == '\n') {
        // Emitted before NewLine, so the token keeps the line and column of the line end. A "\r\n"
        // pair gives one token whose text is just "\r".
        Emit(TokenKind::Newline, std::string(1, c));
        NewLine();
      } else if (c == '\'') {
        SkipComment();
      } else if (c == '_' && IsContinuation()) {
        continue;
      } else if (c == ':') {
        Emit(TokenKind::Colon, ":");
        ++pos_;
      } else if (c == '"') {
        ReadText();
      } else if (c == '#') {
        ReadDate();
      } else if (IsLetter(c)) {
        ReadIdentifier();
      } else if (IsDigit(c) || (c == '.' && Next(1) && IsDigit(s_[pos_ + 1]) && !AfterOperand())) {
        ReadNumber();
      } else if (c == '&' && Next(1) && (LowerAscii(s_[pos_ + 1]) == 'h' || LowerAscii(s_[pos_ + 1]) == 'o') &&
                 Next(2) && IsRadixDigit(s_[pos_ + 2], LowerAscii(s_[pos_ + 1]) == 'h')) {
        ReadRadixNumber();
      } else {
        ReadSymbol();
      }
    }
    Emit(TokenKind::End, "");
    return std::move(tokens_);
  }

 private:
  bool Next(size_t n) const { return pos_ + n < s_.size(); }
  uint32_t Column() const { return static_cast<uint32_t>(pos_ - lineStart_); }

  [[noreturn]] void Fail(int32_t number) const {
    throw CompileError{number, ErrorText(number), line_, Column()};
  }

  // The column is taken from pos_ at the moment of emitting, so readers that have already consumed
  // their token use EmitAt to put back the start column. Clearing space_ makes the flag describe
  // only the gap before the next token.
  Token& Emit(TokenKind kind, std::string text) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.line = line_;
    t.column = Column();
    t.spaceBefore = space_;
    space_ = false;
    tokens_.push_back(std::move(t));
    return tokens_.back();
  }

  // True when the previous token ends an operand, so that "." is member access.
  bool AfterOperand() const {
    if (tokens_.empty() || space_) return false;
    const Token& t = tokens_.back();
    return t.kind == TokenKind::Identifier || (t.kind == TokenKind::Symbol && t.text == ")");
  }

  void NewLine() {
    // pos_ must be on the "\r" or "\n". The "\n" of a "\r\n" pair is skipped, so the pair counts
    // as one line.
    if (s_[pos_] == '\r' && Next(1) && s_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    lineStart_ = pos_;
    space_ = false;
  }

  // Stops at the line end without consuming it, so a Newline token still follows and ends the
  // statement.
  void SkipComment() {
    while (pos_ < s_.size() && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
  }

  // "_" followed by blanks and a line end joins the next line to this one.
  bool IsContinuation() {
    size_t i = pos_ + 1;
    while (i < s_.size() && IsBlank(s_[i])) ++i;
    if (i < s_.size() && s_[i] != '\r' && s_[i] != '\n') return false;
    // A "_" with only blanks after it at the very end of the text has no line to join, so it is a
    // syntax error.
    if (i >= s_.size()) Fail(error::kSyntax);
    pos_ = i;
    NewLine();
    // The first token of the joined line counts as preceded by a blank.
    space_ = true;
    return true;
  }

  // Doubled quotes stand for one quote, so "a""b" gives a"b. The token text is a single quote
  // mark; the string itself goes in the value.
  void ReadText() {
    const uint32_t column = Column();
    std::string value;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size() || s_[pos_] == '\r' || s_[pos_] == '\n') {
        // Reported at the opening quote's column, not where the text broke off.
        throw CompileError{error::kUnterminatedString, ErrorText(error::kUnterminatedString), line_, column};
      }
      if (s_[pos_] == '"') {
        if (Next(1) && s_[pos_ + 1] == '"') {
          value += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      value += s_[pos_++];
    }
    Token& t = EmitAt(TokenKind::Text, "\"", column);
    t.value = Value::Str(std::move(value));
  }

  Token& EmitAt(TokenKind kind, std::string text, uint32_t column) {
    Token& t = Emit(kind, std::move(text));
    t.column = column;
    return t;
  }

  void ReadDate() {
    const uint32_t column = Column();
    const size_t start = ++pos_;
    while (pos_ < s_.size() && s_[pos_] != '#' && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
    // The closing "#" must be on the same line. The text between the marks goes to ParseDate, and
    // any text it rejects is a syntax error.
    if (pos_ >= s_.size() || s_[pos_] != '#') Fail(error::kSyntax);
    const auto serial = ParseDate(s_.substr(start, pos_ - start));
    if (!serial) Fail(error::kSyntax);
    ++pos_;
    EmitAt(TokenKind::Date, "#", column).value = Value::Date(*serial);
  }

  void ReadIdentifier() {
    const uint32_t column = Column();
    const size_t start = pos_;
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_]) || s_[pos_] == '_')) ++pos_;
    if (pos_ - start > kMaxIdentifier) Fail(error::kIdentifierTooLong);
    const std::string_view word = s_.substr(start, pos_ - start);
    // "Rem" right after "." is a member name, as in obj.Rem. Anywhere else, in any case, it
    // comments out the rest of the line and leaves no token.
    const bool afterDot = !tokens_.empty() && tokens_.back().kind == TokenKind::Symbol && tokens_.back().text == ".";
    if (!afterDot && EqualNoCase(word, "rem")) {
      SkipComment();
      return;
    }
    Token& t = EmitAt(TokenKind::Identifier, std::string(word), column);
    t.lower = Lower(word);
  }

  // Reads digits, then an optional fraction, then an exponent, which is taken only when a digit
  // follows the "e" and its optional sign. "1ex" therefore reads as 1 and then the identifier
  // "ex". A "." or an exponent makes a Double, even in "2." and "1e3"; only plain digits go to
  // NarrowInteger.
  void ReadNumber() {
    const uint32_t column = Column();
    const size_t start = pos_;
    bool integral = true;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      integral = false;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      size_t i = pos_ + 1;
      if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) ++i;
      if (i < s_.size() && IsDigit(s_[i])) {
        integral = false;
        pos_ = i;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    const auto number = ParseNumber(s_.substr(start, pos_ - start));
    if (!number) Fail(error::kInvalidNumber);
    Token& t = EmitAt(TokenKind::Number, std::string(s_.substr(start, pos_ - start)), column);
    t.value = integral ? NarrowInteger(*number) : Value::Double(*number);
  }

  static bool IsRadixDigit(char c, bool hex) {
    return (c >= '0' && c <= '7') || (c >= '8' && c <= '9' && hex) || (hex && LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f');
  }

  void ReadRadixNumber() {
    const uint32_t column = Column();
    const size_t start = pos_;
    const bool hex = LowerAscii(s_[pos_ + 1]) == 'h';
    pos_ += 2;
    while (pos_ < s_.size() && IsRadixDigit(s_[pos_], hex)) ++pos_;
    // The digit text keeps its "&H" or "&O" prefix, so the loop below starts at index 2 to skip
    // it.
    const std::string_view digits = s_.substr(start, pos_ - start);
    const auto number = ParseNumber(digits);
    if (!number) Fail(error::kInvalidNumber);
    bool forceLong = false;
    // A "&" right after the digits is consumed here and not kept in the token text.
    if (pos_ < s_.size() && s_[pos_] == '&') {
      forceLong = true;
      ++pos_;
    }
    Token& t = EmitAt(TokenKind::Number, std::string(digits), column);
    if (forceLong) {
      // A trailing "&" makes the digits a Long: &HFFFF& is 65535.
      uint64_t raw = 0;
      for (size_t i = 2; i < digits.size(); ++i) {
        const char c = LowerAscii(digits[i]);
        raw = raw * (hex ? 16 : 8) + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      }
      // The digit value is cut to its low 32 bits and read as a signed Long.
      t.value = Value::Long(static_cast<int32_t>(static_cast<uint32_t>(raw)));
    } else if (*number >= -32768 && *number <= 32767 && (hex ? digits.size() - 2 <= 4 : true)) {
      t.value = Value::Integer(static_cast<int16_t>(*number));
    } else {
      t.value = Value::Long(static_cast<int32_t>(*number));
    }
  }

  void ReadSymbol() {
    static constexpr std::string_view kTwo[] = {"<>", "<=", ">="};
    for (std::string_view two : kTwo) {
      // Two-character operators are tried first so that "<=" is not read as "<" followed by "=".
      if (s_.substr(pos_, 2) == two) {
        Emit(TokenKind::Symbol, std::string(two));
        pos_ += 2;
        return;
      }
    }
    static constexpr std::string_view kOne = "+-*/\\^&=<>(),.";
    // Any other byte, such as "_", "!" or a non-ASCII byte, fails with kInvalidCharacter.
    if (kOne.find(s_[pos_]) == std::string_view::npos) Fail(error::kInvalidCharacter);
    Emit(TokenKind::Symbol, std::string(1, s_[pos_]));
    ++pos_;
  }

  // A view of the caller's text, which must outlive Run.
  std::string_view s_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  uint32_t line_ = 0;
  bool space_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view text, uint32_t firstLine) { return Lexer(text, firstLine).Run(); }

}  // namespace velmora::script
