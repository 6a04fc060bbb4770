#pragma once
// The operators of the script language with its coercions: arithmetic widens Byte -> Integer ->
// Long -> Double as results grow, Null propagates, comparisons of text and numbers follow the
// Variant rules, and the logical operators work bit by bit on integers and on Booleans.

#include "platform/script/value.h"

namespace velmora::script {

enum class BinaryOp {
  Add,
  Subtract,
  Multiply,
  Divide,
  IntDivide,
  Mod,
  Power,
  Concat,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Is,
  And,
  Or,
  Xor,
  Eqv,
  Imp,
};

enum class UnaryOp { Negate, Identity, Not };

// How an operand was written: a number or text written in the script is converted to the other
// operand's kind in a comparison (`s = 5` with s = "5" is True), two variables are not.
struct OperandHints {
  bool leftLiteral = false;
  bool rightLiteral = false;
};

Value ApplyBinary(BinaryOp op, const Value& left, const Value& right, OperandHints hints = {});
Value ApplyUnary(UnaryOp op, const Value& operand);

// `=` as Select Case uses it: true when the values compare equal (Null never does).
bool CompareEqual(const Value& left, const Value& right, OperandHints hints = {});

}  // namespace velmora::script
