#pragma once
// Builds the syntax tree of one script text. Nesting of statements and expressions is bounded,
// so neither the parser nor the interpreter can run out of stack on hostile text.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/script/ast.h"
#include "platform/script/lexer.h"

namespace velmora::script {

// Deepest nesting of statements, and tallest expression tree, the parser accepts.
inline constexpr uint32_t kMaxNesting = 200;
// Most elements a declared array may have.
inline constexpr size_t kMaxArrayItems = size_t{1} << 20;

struct ParseResult {
  std::unique_ptr<Unit> unit;          // set on success
  std::optional<CompileError> error;   // set on failure; lines count from 0
};

// `firstLine` is the number of the text's first line in positions and error reports.
ParseResult Parse(std::string_view text, uint32_t firstLine = 0);

struct ExpressionResult {
  ExprPtr expression;                  // set on success
  std::optional<CompileError> error;   // set on failure
};

// One expression, as Eval reads its text.
ExpressionResult ParseExpressionText(std::string_view text);

}  // namespace velmora::script
