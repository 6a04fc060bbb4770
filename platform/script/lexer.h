#pragma once
// Splits script text into tokens: identifiers (keywords included; the parser tells them apart),
// number, text and date literals, operators, and statement ends (line ends and ':'). Comments
// (' and Rem) and line continuations (" _" at a line's end) leave no token.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/value.h"

namespace velmora::script {

// A syntax error found while reading a script; lines and columns count from 0.
struct CompileError {
  int32_t number = 0;
  std::string description;
  uint32_t line = 0;
  uint32_t column = 0;
};

enum class TokenKind { Identifier, Number, Text, Date, Symbol, Newline, Colon, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;   // as written (identifiers, symbols)
  std::string lower;  // identifiers in lower case
  Value value;        // literals
  uint32_t line = 0;
  uint32_t column = 0;
  bool spaceBefore = false;  // blank between this token and the previous one
};

// Throws CompileError. Lines count from `firstLine`.
std::vector<Token> Tokenize(std::string_view text, uint32_t firstLine = 0);

}  // namespace velmora::script
