#pragma once
// The syntax tree the parser builds and the interpreter walks. Names are kept twice: in lower
// case for lookup (the language ignores case) and as written for messages.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/script/operators.h"
#include "platform/script/value.h"

namespace velmora::script {

struct Name {
  std::string key;      // lower case
  std::string display;  // as written
};

struct Expr {
  enum class Kind { Literal, Name, Member, Call, Unary, Binary, Paren, New, Me, WithObject };
  explicit Expr(Kind k) : kind(k) {}
  virtual ~Expr() = default;
  Kind kind;
  uint32_t line = 0;
  uint32_t column = 0;
  uint32_t height = 1;  // of the tree below this node, bounded by the parser
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr {
  LiteralExpr() : Expr(Kind::Literal) {}
  Value value;
};

struct NameExpr : Expr {
  NameExpr() : Expr(Kind::Name) {}
  Name name;
};

struct MemberExpr : Expr {  // object.name
  MemberExpr() : Expr(Kind::Member) {}
  ExprPtr object;
  Name name;
};

struct CallExpr : Expr {  // callee(args): a call, an array element or a default member
  CallExpr() : Expr(Kind::Call) {}
  ExprPtr callee;
  std::vector<ExprPtr> args;  // a null entry is an argument left out
};

struct UnaryExpr : Expr {
  UnaryExpr() : Expr(Kind::Unary) {}
  UnaryOp op = UnaryOp::Negate;
  ExprPtr operand;
};

struct BinaryExpr : Expr {
  BinaryExpr() : Expr(Kind::Binary) {}
  BinaryOp op = BinaryOp::Add;
  ExprPtr left;
  ExprPtr right;
};

struct ParenExpr : Expr {  // (inner): also makes an argument pass by value
  ParenExpr() : Expr(Kind::Paren) {}
  ExprPtr inner;
};

struct NewExpr : Expr {  // New ClassName
  NewExpr() : Expr(Kind::New) {}
  Name className;
};

struct MeExpr : Expr {  // Me: the object whose method is running
  MeExpr() : Expr(Kind::Me) {}
};

struct WithObjectExpr : Expr {  // what a leading "." refers to: the innermost With's object
  WithObjectExpr() : Expr(Kind::WithObject) {}
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct Stmt {
  enum class Kind { Call, Assign, ReDim, If, Select, For, ForEach, Do, Exit, OnError, Erase, Randomize, With };
  explicit Stmt(Kind k) : kind(k) {}
  virtual ~Stmt() = default;
  Kind kind;
  uint32_t line = 0;
  uint32_t column = 0;
};

struct CallStmt : Stmt {
  CallStmt() : Stmt(Kind::Call) {}
  ExprPtr callee;  // a Name or Member
  std::vector<ExprPtr> args;
};

struct AssignStmt : Stmt {
  AssignStmt() : Stmt(Kind::Assign) {}
  ExprPtr target;  // Name, Member or Call
  ExprPtr value;
  bool isSet = false;
};

struct ReDimStmt : Stmt {
  ReDimStmt() : Stmt(Kind::ReDim) {}
  struct Item {
    Name name;
    std::vector<ExprPtr> bounds;
  };
  bool preserve = false;
  std::vector<Item> items;
};

struct IfStmt : Stmt {
  IfStmt() : Stmt(Kind::If) {}
  struct Branch {
    ExprPtr condition;
    Block body;
  };
  std::vector<Branch> branches;
  Block elseBody;
};

struct SelectStmt : Stmt {
  SelectStmt() : Stmt(Kind::Select) {}
  struct Clause {
    std::vector<ExprPtr> values;  // empty: Case Else
    Block body;
  };
  ExprPtr subject;
  std::vector<Clause> clauses;
};

struct ForStmt : Stmt {
  ForStmt() : Stmt(Kind::For) {}
  Name variable;
  ExprPtr from;
  ExprPtr to;
  ExprPtr step;  // null: 1
  Block body;
};

struct ForEachStmt : Stmt {
  ForEachStmt() : Stmt(Kind::ForEach) {}
  Name variable;
  ExprPtr collection;
  Block body;
};

struct DoStmt : Stmt {
  DoStmt() : Stmt(Kind::Do) {}
  enum class Test { None, WhileBefore, UntilBefore, WhileAfter, UntilAfter };
  Test test = Test::None;
  ExprPtr condition;
  Block body;
  bool wend = false;  // While ... Wend: Exit Do does not end it
};

struct ExitStmt : Stmt {
  enum class What { Do, For, Sub, Function, Property };
  ExitStmt() : Stmt(Kind::Exit) {}
  What what = What::Sub;
};

struct OnErrorStmt : Stmt {
  OnErrorStmt() : Stmt(Kind::OnError) {}
  bool resumeNext = false;
};

struct EraseStmt : Stmt {
  EraseStmt() : Stmt(Kind::Erase) {}
  Name name;
};

struct RandomizeStmt : Stmt {
  RandomizeStmt() : Stmt(Kind::Randomize) {}
  ExprPtr seed;  // null: from the clock
};

struct WithStmt : Stmt {
  WithStmt() : Stmt(Kind::With) {}
  ExprPtr object;
  Block body;
};

// Names a scope declares (Dim, Const, parameters); they exist from the scope's start.
struct VariableDecl {
  Name name;
  bool isArray = false;
  std::vector<int32_t> bounds;  // upper bounds of a fixed array; empty for `Dim a()`
};

struct ConstDecl {
  Name name;
  Value value;
};

struct Declarations {
  std::vector<VariableDecl> variables;
  std::vector<ConstDecl> constants;
};

struct Procedure {
  struct Param {
    Name name;
    bool byRef = true;
  };
  enum class Kind { Sub, Function, PropertyGet, PropertyLet, PropertySet };
  Name name;
  Kind procKind = Kind::Sub;
  bool isFunction = false;  // has a result: a Function or a Property Get
  bool isPublic = true;     // class members: reachable through an object reference
  bool isDefault = false;   // the class's default member
  std::vector<Param> params;
  Block body;
  Declarations locals;
  bool optionExplicit = false;
  uint32_t line = 0;
};

// One name of a class: a field, or the procedures of a method or property.
struct ClassMember {
  Name name;
  bool isPublic = true;
  int field = -1;                      // index into ClassDecl::fields, -1 for procedures
  const Procedure* method = nullptr;   // Sub, Function or Property Get
  const Procedure* let = nullptr;      // Property Let
  const Procedure* set = nullptr;      // Property Set
};

struct ClassDecl {
  Name name;
  uint32_t line = 0;
  std::vector<VariableDecl> fields;
  std::vector<std::shared_ptr<const Procedure>> procedures;
  std::unordered_map<std::string, ClassMember> members;  // by lower-case name
  std::string defaultMember;  // key of the default member; empty for none
  const Procedure* initialize = nullptr;  // Class_Initialize
  const Procedure* terminate = nullptr;   // Class_Terminate

  const ClassMember* Find(const std::string& key) const {
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

// One parsed script text.
struct Unit {
  Block body;
  Declarations globals;
  std::vector<std::shared_ptr<const Procedure>> procedures;
  std::vector<std::shared_ptr<const ClassDecl>> classes;
  bool optionExplicit = false;
};

}  // namespace velmora::script
