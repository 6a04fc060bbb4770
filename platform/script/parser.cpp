/*
 * Builds a Unit syntax tree from tokens by recursive descent. Parse and ParseExpressionText
 * tokenize the text, run a private Parser once, and return any CompileError instead of throwing
 * it. ParseBlock reads statements up to a closing word, which the construct that opened the block
 * then checks. Dim, Const, Sub, Function and Class produce no statement. Their names are checked
 * against globalNames_ or localNames_, and Dim and Const store into whatever decls_ points at,
 * either the unit's globals or the current procedure's locals. procedure_, loops_ and singleLine_
 * hold the context that Exit and single-line If need, and Nest and SetHeight cap nesting at
 * kMaxNesting.
 */
#include "platform/script/parser.h"

#include <algorithm>
#include <set>

#include "platform/script/errors.h"
#include "platform/script/stack_limit.h"

namespace velmora::script {

namespace {

// Words that cannot name a variable or procedure.
constexpr std::string_view kReserved[] = {
    "and",   "byref",  "byval",   "call",     "case",    "class", "const", "dim",     "do",     "each",
    "else",  "elseif", "empty",   "end",      "eqv",     "erase", "exit",  "false",   "for",    "function",
    "if",    "imp",    "in",      "is",       "loop",    "me",    "mod",   "new",     "next",   "not",
    "nothing", "null", "on",      "option",   "or",      "preserve", "private", "public", "redim", "rem",
    "select", "set",   "sub",     "then",     "to",      "true",  "until", "wend",    "while",  "with",
    "xor"};

// Takes the lower-case key and searches the list in order. Words such as stop, property, let, step
// and randomize are not in it, so they can still name variables.
bool IsReserved(std::string_view lower) {
  return std::find(std::begin(kReserved), std::end(kReserved), lower) != std::end(kReserved);
}

struct OperatorInfo {
  BinaryOp op;
  int precedence;
};

// Precedences run from Imp at 1 to "^" at 14, and a higher number binds tighter. Not reads its
// operand at this level, so Not a = b is Not (a = b), while Not a And b is (Not a) And b.
constexpr int kComparisonPrecedence = 7;
// Negation reads its operand at 14, so only "^" binds tighter: -2 ^ 2 is -(2 ^ 2) = -4, but -a * b
// is (-a) * b.
constexpr int kNegatePrecedence = 13;

// Symbols match their exact text and word operators match the lower-case form, so "MOD" works too.
// Any other token is not a binary operator and ends the expression.
std::optional<OperatorInfo> BinaryOperator(const Token& t) {
  if (t.kind == TokenKind::Symbol) {
    static constexpr struct {
      std::string_view text;
      OperatorInfo info;
    } kSymbols[] = {
        {"^", {BinaryOp::Power, 14}},        {"*", {BinaryOp::Multiply, 12}},   {"/", {BinaryOp::Divide, 12}},
        {"\\", {BinaryOp::IntDivide, 11}},   {"+", {BinaryOp::Add, 9}},         {"-", {BinaryOp::Subtract, 9}},
        {"&", {BinaryOp::Concat, 8}},        {"=", {BinaryOp::Equal, 7}},       {"<>", {BinaryOp::NotEqual, 7}},
        {"<", {BinaryOp::Less, 7}},          {">", {BinaryOp::Greater, 7}},     {"<=", {BinaryOp::LessEqual, 7}},
        {">=", {BinaryOp::GreaterEqual, 7}},
    };
    for (const auto& s : kSymbols)
      if (t.text == s.text) return s.info;
    return std::nullopt;
  }
  if (t.kind != TokenKind::Identifier) return std::nullopt;
  static constexpr struct {
    std::string_view word;
    OperatorInfo info;
  } kWords[] = {
      {"mod", {BinaryOp::Mod, 10}}, {"is", {BinaryOp::Is, 7}},  {"and", {BinaryOp::And, 5}},
      {"or", {BinaryOp::Or, 4}},    {"xor", {BinaryOp::Xor, 3}}, {"eqv", {BinaryOp::Eqv, 2}},
      {"imp", {BinaryOp::Imp, 1}},
  };
  for (const auto& w : kWords)
    if (t.lower == w.word) return w.info;
  return std::nullopt;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::unique_ptr<Unit> Run() {
    unit_ = std::make_unique<Unit>();
    decls_ = &unit_->globals;
    unit_->body = ParseBlock();
    // Only a closing word can stop the top-level block early, so this reports a stray Next, Loop,
    // End and the like.
    if (Peek().kind != TokenKind::End) FailUnexpectedCloser();
    // Runs after the whole text has been read, because a Dim or Const may come after the Sub it
    // collides with. The error points at the procedure's line, column 0.
    for (const auto& p : unit_->procedures)
      if (globalNames_.count(p->name.key)) Fail(error::kNameRedefined, p->line, 0);
    return std::move(unit_);
  }

  // One expression filling the whole text (blank lines around it aside).
  ExprPtr RunExpression() {
    SkipSeparators();
    ExprPtr e = ParseExpression();
    SkipSeparators();
    // Anything after the expression fails, even a second expression on another line.
    if (Peek().kind != TokenKind::End) Fail(error::kExpectedEndOfStatement);
    return e;
  }

 private:
  // ----- tokens -----
  const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
  // Never moves past the last token. The returned reference points into tokens_, which does not
  // change while parsing.
  const Token& Advance() {
    const Token& t = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  bool AtKeyword(std::string_view word, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::Identifier && t.lower == word;
  }
  bool AcceptKeyword(std::string_view word) {
    if (!AtKeyword(word)) return false;
    Advance();
    return true;
  }
  void ExpectKeyword(std::string_view word, int32_t number) {
    if (!AcceptKeyword(word)) Fail(number);
  }
  bool AtSymbol(std::string_view symbol) const {
    return Peek().kind == TokenKind::Symbol && Peek().text == symbol;
  }
  bool AcceptSymbol(std::string_view symbol) {
    if (!AtSymbol(symbol)) return false;
    Advance();
    return true;
  }
  void ExpectSymbol(std::string_view symbol, int32_t number) {
    if (!AcceptSymbol(symbol)) Fail(number);
  }
  bool AtLineEnd(size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::Newline || Peek(ahead).kind == TokenKind::End;
  }
  // Inside a single-line If, Else also ends a statement, so in If a Then b = 1 Else b = 2 the
  // first assignment stops before Else.
  bool AtStatementEnd(size_t ahead = 0) const {
    return AtLineEnd(ahead) || Peek(ahead).kind == TokenKind::Colon || (singleLine_ > 0 && AtKeyword("else", ahead));
  }
  void SkipSeparators() {
    while (Peek().kind == TokenKind::Newline || Peek().kind == TokenKind::Colon) Advance();
  }

  [[noreturn]] void Fail(int32_t number) const { Fail(number, Peek().line, Peek().column); }
  [[noreturn]] static void Fail(int32_t number, uint32_t line, uint32_t column) {
    throw CompileError{number, ErrorText(number), line, column};
  }

  // A name for a variable or procedure.
  Name ExpectName() {
    const Token& t = Peek();
    if (t.kind != TokenKind::Identifier || IsReserved(t.lower)) Fail(error::kExpectedIdentifier);
    Advance();
    return Name{t.lower, t.text};
  }

  // Guards recursion depth.
  struct Nest {
    explicit Nest(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxNesting || parser.stack_.Exceeded()) {
        --parser.depth_;
        parser.Fail(error::kOutOfStack);
      }
    }
    ~Nest() { --parser.depth_; }
    Parser& parser;
  };

  // ----- blocks and statements -----
  static bool IsCloser(const Token& t) {
    static constexpr std::string_view kClosers[] = {"end", "else", "elseif", "case", "loop", "next", "wend"};
    return t.kind == TokenKind::Identifier &&
           std::find(std::begin(kClosers), std::end(kClosers), t.lower) != std::end(kClosers);
  }

  // Statements up to a closing word (End, Else, Next, ...) or the end of the text.
  Block ParseBlock() {
    Block block;
    for (;;) {
      SkipSeparators();
      if (Peek().kind == TokenKind::End || IsCloser(Peek())) return block;
      if (auto s = ParseStatement()) block.push_back(std::move(s));
      if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
    }
  }

  // A closing word with nothing to close: Next and Loop get their own errors, and any other, such
  // as End, Else, Wend or Case, gets a general one.
  [[noreturn]] void FailUnexpectedCloser() {
    if (AtKeyword("next")) Fail(error::kUnexpectedNext);
    if (AtKeyword("loop")) Fail(error::kLoopWithoutDo);
    Fail(error::kExpectedStatement);
  }

  // depth_ is 1 only while the outermost ParseStatement runs, so a statement inside an If, loop or
  // With block is not top level. Together with a null procedure_, this lets Sub, Function and
  // Class appear only directly in the script body.
  bool TopLevel() const { return !procedure_ && depth_ == 1; }

  // Stamps the node with the line and column of the token that begins it.
  template <typename T>
  std::unique_ptr<T> Node(const Token& at) {
    auto n = std::make_unique<T>();
    n->line = at.line;
    n->column = at.column;
    return n;
  }

  // One statement; null for declarations, which take effect when the scope starts.
  StmtPtr ParseStatement() {
    Nest nest(*this);
    const Token& t = Peek();
    // A statement that starts with "." is a member of the current With object.
    if (t.kind == TokenKind::Symbol && t.text == ".") return ParseCallOrAssignment();
    if (t.kind != TokenKind::Identifier) Fail(error::kExpectedStatement);
    const std::string& w = t.lower;
    if (w == "class") return ParseClass(t);
    if (w == "with") return ParseWith();
    // Stop is a statement only when nothing follows it. Since it is not reserved, it can otherwise
    // start an assignment or call such as stop = 1.
    if (w == "stop" && AtStatementEnd(1)) {
      Advance();  // a breakpoint for a debugger: there is none here
      return nullptr;
    }
    // Property followed by Get, Let or Set fails outside a class; Property on its own is an
    // ordinary name.
    if (w == "property" && (AtKeyword("get", 1) || AtKeyword("let", 1) || AtKeyword("set", 1)))
      Fail(error::kMustBeInsideClass);
    if (w == "dim" || w == "public" || w == "private") {
      Advance();
      // Public or Private before Sub or Function sets the procedure's visibility, and before Const
      // it declares constants. Otherwise it declares variables the way Dim does. Dim never
      // introduces a procedure: Dim Sub fails because "sub" is reserved.
      if (w != "dim" && (AtKeyword("sub") || AtKeyword("function"))) ParseProcedure(t, w == "public", false, nullptr);
      else if (w != "dim" && AtKeyword("property")) Fail(error::kMustBeInsideClass);
      else if (w != "dim" && AcceptKeyword("const")) ParseConst();
      else ParseDim();
      return nullptr;
    }
    if (w == "const") {
      Advance();
      ParseConst();
      return nullptr;
    }
    if (w == "sub" || w == "function") {
      ParseProcedure(t, true, false, nullptr);
      return nullptr;
    }
    if (w == "option") {
      Advance();
      if (!AtKeyword("explicit")) Fail(error::kSyntax);
      // Option Explicit inside a procedure is a syntax error. Each procedure copies the unit's
      // flag when its End is read, so the option reaches only procedures that end after it.
      if (procedure_) Fail(error::kSyntax);
      Advance();
      unit_->optionExplicit = true;
      return nullptr;
    }
    if (w == "redim") return ParseReDim();
    // Set marks an object assignment; Let works like a bare assignment.
    if (w == "set" || w == "let") {
      Advance();
      return ParseAssignment(t, w == "set");
    }
    if (w == "if") return ParseIf();
    if (w == "select") return ParseSelect();
    if (w == "for") return ParseFor();
    if (w == "do") return ParseDo();
    if (w == "while") return ParseWhile();
    if (w == "exit") return ParseExit();
    if (w == "call") return ParseCall();
    if (w == "on") return ParseOnError();
    if (w == "erase") {
      auto s = Node<EraseStmt>(Advance());
      s->name = ExpectName();
      return s;
    }
    if (w == "randomize") {
      auto s = Node<RandomizeStmt>(Advance());
      if (!AtStatementEnd()) s->seed = ParseExpression();
      return s;
    }
    if (w == "me") return ParseCallOrAssignment();
    // Other reserved words cannot start a statement. A closing word gets the closer errors, and
    // the rest get kExpectedStatement.
    if (IsReserved(w)) {
      if (IsCloser(t)) FailUnexpectedCloser();
      Fail(error::kExpectedStatement);
    }
    return ParseCallOrAssignment();
  }

  // Adds the key to the scope's name set. Declaring the same key again, as a variable, constant or
  // class, fails at the name's position.
  void Declare(const Name& name, uint32_t line, uint32_t column) {
    auto& names = procedure_ ? localNames_ : globalNames_;
    if (!names.insert(name.key).second) Fail(error::kNameRedefined, line, column);
  }

  // Handles forms like Dim a, b(3), c(2, 4), d(). Bounds must be Integer or Long literals, and
  // "()" declares an array with no bounds.
  void ParseDim() {
    do {
      const Token& at = Peek();
      VariableDecl d;
      d.name = ExpectName();
      if (AcceptSymbol("(")) {
        d.isArray = true;
        size_t items = 1;
        if (!AtSymbol(")")) {
          do {
            const Token& b = Peek();
            // A minus sign is its own token, so a negative bound fails here as not an integer.
            if (b.kind != TokenKind::Number || (b.value.type() != VarType::Integer && b.value.type() != VarType::Long))
              Fail(error::kExpectedInteger);
            Advance();
            d.bounds.push_back(b.value.AsInt());
            // Each dimension holds bound + 1 items, and the counts are multiplied as they come, so
            // a(9, 99) holds 10 * 100 = 1000. The limit is checked after every bound.
            items *= static_cast<size_t>(b.value.AsInt()) + 1;
            if (items > kMaxArrayItems) Fail(error::kCompileOutOfMemory, b.line, b.column);
          } while (AcceptSymbol(","));
        }
        ExpectSymbol(")", error::kExpectedCloseParen);
      }
      // The name is declared after its bounds are read, so a bad bound is reported before any
      // redefinition.
      Declare(d.name, at.line, at.column);
      decls_->variables.push_back(std::move(d));
    } while (AcceptSymbol(","));
  }

  void ParseConst() {
    do {
      const Token& at = Peek();
      ConstDecl c;
      c.name = ExpectName();
      ExpectSymbol("=", error::kExpectedEquals);
      // Only a literal may follow "=", so a constant never refers to another name.
      c.value = ParseLiteralConstant();
      Declare(c.name, at.line, at.column);
      decls_->constants.push_back(std::move(c));
    } while (AcceptSymbol(","));
  }

  // Accepts an optional sign and one literal: a number, text, date, True or False, and Empty or
  // Null only when unsigned. Const k = -5 is folded here through ApplyUnary to Integer -5, and a
  // sign before a text fails.
  Value ParseLiteralConstant() {
    bool negate = false;
    if (AcceptSymbol("-")) negate = true;
    else AcceptSymbol("+");
    const Token& t = Peek();
    Value v;
    if (t.kind == TokenKind::Number || t.kind == TokenKind::Text || t.kind == TokenKind::Date) {
      v = t.value;
    } else if (t.kind == TokenKind::Identifier && (t.lower == "true" || t.lower == "false")) {
      v = Value::Bool(t.lower == "true");
    } else if (!negate && AtKeyword("empty")) {
      v = Value();
    } else if (!negate && AtKeyword("null")) {
      v = Value::Null();
    } else {
      Fail(error::kExpectedLiteral);
    }
    Advance();
    if (negate) {
      if (t.kind == TokenKind::Text) Fail(error::kExpectedLiteral);
      v = ApplyUnary(UnaryOp::Negate, v);
    }
    return v;
  }

  // A Sub, Function or Property (after any Public, Private and Default); `owner` is the class
  // being parsed, null at the top level.
  void ParseProcedure(const Token& start, bool isPublic, bool isDefault, ClassDecl* owner) {
    // Outside a class, procedures are allowed only at the top level of the script body.
    if (!owner && !TopLevel()) Fail(error::kSyntax, start.line, start.column);
    auto proc = std::make_shared<Procedure>();
    proc->line = start.line;
    proc->isPublic = isPublic;
    proc->isDefault = isDefault;
    const std::string keyword = Advance().lower;
    if (keyword == "function") {
      proc->procKind = Procedure::Kind::Function;
    } else if (keyword == "property") {
      if (AcceptKeyword("get")) proc->procKind = Procedure::Kind::PropertyGet;
      else if (AcceptKeyword("let")) proc->procKind = Procedure::Kind::PropertyLet;
      else if (AcceptKeyword("set")) proc->procKind = Procedure::Kind::PropertySet;
      else Fail(error::kExpectedPropertyKind);
    }
    // Function and Property Get return a value.
    proc->isFunction = proc->procKind == Procedure::Kind::Function || proc->procKind == Procedure::Kind::PropertyGet;
    // Default is refused only on Property Let and Property Set.
    if (isDefault && proc->procKind != Procedure::Kind::PropertyGet && proc->procKind != Procedure::Kind::Function &&
        proc->procKind != Procedure::Kind::Sub)
      Fail(error::kDefaultOnlyOnPropertyGet, start.line, start.column);
    proc->name = ExpectName();
    // Duplicate top-level procedure names fail here; class procedures are checked in
    // AddClassProcedure instead.
    if (!owner) {
      for (const auto& p : unit_->procedures)
        if (p->name.key == proc->name.key) Fail(error::kNameRedefined, start.line, start.column);
    }
    // localNames_ starts empty for each procedure. The procedure's own name, when it returns a
    // value, and its parameters go in first, so a Dim or parameter with the same name fails as a
    // redefinition.
    localNames_.clear();
    if (proc->isFunction) localNames_.insert(proc->name.key);
    if (AcceptSymbol("(")) {
      if (!AtSymbol(")")) {
        do {
          Procedure::Param param;
          if (AcceptKeyword("byval")) param.byRef = false;
          else AcceptKeyword("byref");
          const Token& at = Peek();
          param.name = ExpectName();
          // A parameter written as name() is accepted and changes nothing in the Param.
          if (AcceptSymbol("(")) ExpectSymbol(")", error::kExpectedCloseParen);
          if (!localNames_.insert(param.name.key).second) Fail(error::kNameRedefined, at.line, at.column);
          proc->params.push_back(std::move(param));
        } while (AcceptSymbol(","));
      }
      ExpectSymbol(")", error::kExpectedCloseParen);
    }
    // Property Let and Property Set need at least one parameter.
    if ((proc->procKind == Procedure::Kind::PropertyLet || proc->procKind == Procedure::Kind::PropertySet) &&
        proc->params.empty())
      Fail(error::kPropertyNeedsArgument, start.line, start.column);
    if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
    // From here declarations go to the procedure's locals and the loop context starts empty. The
    // globals are restored after End.
    procedure_ = proc.get();
    decls_ = &proc->locals;
    loops_ = {};
    proc->body = ParseBlock();
    ExpectKeyword("end", error::kExpectedEnd);
    switch (proc->procKind) {
      case Procedure::Kind::Sub: ExpectKeyword("sub", error::kExpectedSub); break;
      case Procedure::Kind::Function: ExpectKeyword("function", error::kExpectedFunction); break;
      default: ExpectKeyword("property", error::kExpectedProperty); break;
    }
    proc->optionExplicit = unit_->optionExplicit;
    procedure_ = nullptr;
    decls_ = &unit_->globals;
    // Class procedures go to their class; all others join the unit's procedure list.
    if (owner) AddClassProcedure(*owner, std::move(proc), start);
    else unit_->procedures.push_back(std::move(proc));
  }

  // ----- classes -----

  StmtPtr ParseClass(const Token& start) {
    if (!TopLevel()) Fail(error::kSyntax, start.line, start.column);
    Advance();
    auto decl = std::make_shared<ClassDecl>();
    decl->line = start.line;
    const Token& nameToken = Peek();
    decl->name = ExpectName();
    // The class name is a global name, so a variable or another class with the same name fails.
    Declare(decl->name, nameToken.line, nameToken.column);
    if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
    for (;;) {
      SkipSeparators();
      // Members are read until "End", and the word after it must be Class, so a stray End Sub
      // inside a class fails with kExpectedClass.
      if (AcceptKeyword("end")) break;
      ParseClassMember(*decl);
      if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
    }
    ExpectKeyword("class", error::kExpectedClass);
    unit_->classes.push_back(std::move(decl));
    return nullptr;
  }

  // Accepts Sub, Function or Property with optional Public or Private and an optional Default
  // after them. Public or Private followed by field names, and Dim followed by public fields, are
  // accepted too. A procedure with no modifier is public, and any other word fails with
  // kExpectedEnd.
  void ParseClassMember(ClassDecl& decl) {
    const Token& start = Peek();
    if (start.kind != TokenKind::Identifier) Fail(error::kExpectedEnd);
    bool isPublic = true;
    bool isDefault = false;
    bool modified = false;
    if (AtKeyword("public") || AtKeyword("private")) {
      isPublic = Advance().lower == "public";
      modified = true;
      if (AtKeyword("default")) {
        Advance();
        // Default must follow Public, and a Sub, Function or Property must follow Default.
        if (!isPublic) Fail(error::kDefaultMustBePublic, start.line, start.column);
        isDefault = true;
        if (!AtKeyword("sub") && !AtKeyword("function") && !AtKeyword("property"))
          Fail(error::kDefaultOnlyOnProcedures);
      }
    } else if (AcceptKeyword("dim")) {
      ParseFields(decl, true);
      return;
    }
    if (AtKeyword("sub") || AtKeyword("function") || AtKeyword("property")) {
      ParseProcedure(start, isPublic, isDefault, &decl);
      return;
    }
    if (!modified) Fail(error::kExpectedEnd);
    ParseFields(decl, isPublic);
  }

  // ParseDim checks names through Declare against globalNames_, so that set is swapped for one
  // holding this class's member keys. A field may reuse a global name but not another member's.
  // The second swap restores the script's globals.
  void ParseFields(ClassDecl& decl, bool isPublic) {
    Declarations fields;
    Declarations* outer = decls_;
    decls_ = &fields;
    std::set<std::string> names;
    names.swap(globalNames_);  // member names live apart from the script's global names
    for (const auto& [key, member] : decl.members) globalNames_.insert(key);
    ParseDim();
    names.swap(globalNames_);
    decls_ = outer;
    for (VariableDecl& field : fields.variables) {
      ClassMember member;
      member.name = field.name;
      member.isPublic = isPublic;
      // A field's index is its position in decl.fields, in declaration order.
      member.field = static_cast<int>(decl.fields.size());
      decl.members.emplace(field.name.key, std::move(member));
      decl.fields.push_back(std::move(field));
    }
  }

  // Members are keyed by lower-case name, and each has a method slot (Sub, Function or Property
  // Get) plus let and set slots. Property Get X followed by Property Let X share one member. A
  // second Property Get X, a Sub beside a Property of the same name, or a procedure named like a
  // field fails.
  void AddClassProcedure(ClassDecl& decl, std::shared_ptr<Procedure> proc, const Token& start) {
    const std::string& key = proc->name.key;
    // Class_Initialize and Class_Terminate must be Subs without parameters. They are recorded in
    // decl.initialize or decl.terminate and still become ordinary members.
    if (key == "class_initialize" || key == "class_terminate") {
      if (proc->procKind != Procedure::Kind::Sub) Fail(error::kSyntax, start.line, start.column);
      if (!proc->params.empty()) Fail(error::kInitializeHasNoArguments, start.line, start.column);
      (key == "class_initialize" ? decl.initialize : decl.terminate) = proc.get();
    }
    auto [it, added] = decl.members.try_emplace(key);
    ClassMember& member = it->second;
    if (added) {
      member.name = proc->name;
      member.isPublic = proc->isPublic;
    }
    const Procedure** slot = &member.method;
    if (proc->procKind == Procedure::Kind::PropertyLet) slot = &member.let;
    if (proc->procKind == Procedure::Kind::PropertySet) slot = &member.set;
    // A Sub or Function owns its name; Property Get, Let and Set share one, each once.
    const bool methodIsPlain = member.method && member.method->procKind != Procedure::Kind::PropertyGet;
    bool clash = member.field >= 0 || *slot != nullptr;
    if (proc->procKind == Procedure::Kind::Sub || proc->procKind == Procedure::Kind::Function)
      clash = clash || member.method || member.let || member.set;
    else
      clash = clash || methodIsPlain;
    // A member created just now cannot clash.
    if (!added && clash) Fail(error::kNameRedefined, start.line, start.column);
    // Only one key may be the default. Marking several procedures that share one name as Default
    // passes this check.
    if (proc->isDefault) {
      if (!decl.defaultMember.empty() && decl.defaultMember != key)
        Fail(error::kMultipleDefaults, start.line, start.column);
      decl.defaultMember = key;
    }
    // A member is public as soon as any of its procedures is public.
    if (proc->isPublic) member.isPublic = true;
    *slot = proc.get();
    decl.procedures.push_back(std::move(proc));
  }

  // Handles ReDim [Preserve] a(n, m), b(k). Unlike Dim, the bounds are expressions, and at least
  // one is required.
  StmtPtr ParseReDim() {
    auto s = Node<ReDimStmt>(Advance());
    s->preserve = AcceptKeyword("preserve");
    do {
      ReDimStmt::Item item;
      item.name = ExpectName();
      ExpectSymbol("(", error::kExpectedOpenParen);
      do item.bounds.push_back(ParseExpression());
      while (AcceptSymbol(","));
      ExpectSymbol(")", error::kExpectedCloseParen);
      s->items.push_back(std::move(item));
    } while (AcceptSymbol(","));
    return s;
  }

  StmtPtr ParseAssignment(const Token& at, bool isSet) {
    auto s = Node<AssignStmt>(at);
    s->isSet = isSet;
    s->target = ParseTarget();
    ExpectSymbol("=", error::kExpectedEquals);
    s->value = ParseExpression();
    return s;
  }

  // The chain a statement starts with: a name followed by ".member" and "(args)" written without
  // a blank before "(". `lastParen` is the position of the "(" of a final argument list.
  ExprPtr ParseTarget(size_t* lastParen = nullptr) {
    ExprPtr e = ParseTargetRoot();
    for (;;) {
      // "name .member" is a call of name with a With block's member as its argument.
      if (AtSymbol(".") && !Peek().spaceBefore) {
        e = ParseMember(std::move(e));
      } else if (AtSymbol("(") && !Peek().spaceBefore) {
        if (lastParen) *lastParen = pos_;
        e = ParseCallArgs(std::move(e));
        continue;
      } else {
        break;
      }
      if (lastParen) *lastParen = 0;
    }
    if (lastParen && e->kind != Expr::Kind::Call) *lastParen = 0;
    return e;
  }

  // What a statement's chain starts with: a name, Me, or a leading "." inside With.
  ExprPtr ParseTargetRoot() {
    const Token& first = Peek();
    if (AtSymbol(".")) return ParseMember(Node<WithObjectExpr>(first));
    if (AcceptKeyword("me")) return Node<MeExpr>(first);
    auto name = Node<NameExpr>(first);
    name->name = ExpectName();
    return name;
  }

  // There are three outcomes: name = value, a whole-statement call such as Foo or Foo(x), or a
  // call followed by arguments without parentheses.
  StmtPtr ParseCallOrAssignment() {
    const Token& at = Peek();
    size_t lastParen = 0;
    ExprPtr chain = ParseTarget(&lastParen);
    if (AtSymbol("=")) {
      Advance();
      auto s = Node<AssignStmt>(at);
      s->target = std::move(chain);
      s->value = ParseExpression();
      return s;
    }
    auto s = Node<CallStmt>(at);
    if (AtStatementEnd()) {
      // A chain that ends in an argument list supplies the callee and arguments. Any other chain,
      // such as obj.Run, is the callee with no arguments.
      if (chain->kind == Expr::Kind::Call) {
        auto& call = static_cast<CallExpr&>(*chain);
        s->callee = std::move(call.callee);
        s->args = std::move(call.args);
        // `Foo(x)` as a statement passes (x): a value, not the variable.
        if (s->args.size() == 1 && s->args[0]) s->args[0] = Parenthesize(std::move(s->args[0]));
      } else {
        s->callee = std::move(chain);
      }
      return s;
    }
    // For Foo(a) + 1, b the chain was read as Foo called with a, but "+" follows. pos_ goes back
    // to the "(" and the arguments are read again as (a) + 1 and b. lastParen is never 0 for a
    // real "(", since at least a name comes before it.
    if (lastParen) {
      // `Foo(a) + 1, b`: the parenthesis belonged to the first argument.
      pos_ = lastParen;
      s->callee = std::move(static_cast<CallExpr&>(*chain).callee);
    } else {
      s->callee = std::move(chain);
    }
    s->args = ParseArgumentList();
    return s;
  }

  // Arguments without parentheses, up to the end of the statement.
  std::vector<ExprPtr> ParseArgumentList() {
    std::vector<ExprPtr> args;
    for (;;) {
      if (AtSymbol(",")) args.push_back(nullptr);
      else if (AtStatementEnd()) {
        if (!args.empty()) args.push_back(nullptr);
        break;
      } else args.push_back(ParseExpression());
      if (!AcceptSymbol(",")) break;
    }
    return args;
  }

  // Call Foo(a) takes the arguments from the parentheses without wrapping a single one, unlike the
  // bare Foo(a) statement. ParsePostfixChain ignores blanks, so Call Foo (a) is also a call with
  // a.
  StmtPtr ParseCall() {
    const Token& at = Advance();
    auto s = Node<CallStmt>(at);
    ExprPtr e = ParsePostfixChain(ParseTargetRoot());
    if (e->kind == Expr::Kind::Call) {
      auto& call = static_cast<CallExpr&>(*e);
      s->callee = std::move(call.callee);
      s->args = std::move(call.args);
    } else {
      s->callee = std::move(e);
    }
    return s;
  }

  StmtPtr ParseIf() {
    auto s = Node<IfStmt>(Advance());
    IfStmt::Branch first;
    first.condition = ParseExpression();
    ExpectKeyword("then", error::kExpectedThen);
    // Anything after Then on the same line selects the single-line form, which has no End If.
    if (!AtLineEnd()) {
      // Single-line form: statements after Then, optionally Else and more, up to the line end.
      first.body = ParseLineStatements();
      s->branches.push_back(std::move(first));
      if (AcceptKeyword("else")) s->elseBody = ParseLineStatements();
      if (!AtLineEnd()) Fail(error::kExpectedEndOfStatement);
      return s;
    }
    first.body = ParseBlock();
    s->branches.push_back(std::move(first));
    for (;;) {
      if (AcceptKeyword("elseif")) {
        IfStmt::Branch b;
        b.condition = ParseExpression();
        ExpectKeyword("then", error::kExpectedThen);
        b.body = ParseBlock();
        s->branches.push_back(std::move(b));
      } else if (AcceptKeyword("else")) {
        s->elseBody = ParseBlock();
        break;
      } else {
        break;
      }
    }
    ExpectKeyword("end", error::kExpectedEnd);
    ExpectKeyword("if", error::kExpectedIf);
    return s;
  }

  // Reads statements separated by ":" up to the line end or Else. singleLine_ counts nested
  // single-line Ifs, so in If a Then If b Then x Else y the inner If's statements stop before Else
  // and the Else goes to the inner If.
  Block ParseLineStatements() {
    ++singleLine_;
    Block block;
    for (;;) {
      while (Peek().kind == TokenKind::Colon) Advance();
      if (AtLineEnd() || AtKeyword("else")) break;
      if (auto st = ParseStatement()) block.push_back(std::move(st));
      // After a ":", another statement may follow on the same line.
      if (Peek().kind == TokenKind::Colon) continue;
      if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
      break;
    }
    --singleLine_;
    return block;
  }

  StmtPtr ParseWith() {
    auto s = Node<WithStmt>(Advance());
    // Any expression is allowed; a leading "." inside the body refers to it.
    s->object = ParseExpression();
    if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
    s->body = ParseBlock();
    ExpectKeyword("end", error::kExpectedEnd);
    ExpectKeyword("with", error::kExpectedWith);
    return s;
  }

  StmtPtr ParseSelect() {
    auto s = Node<SelectStmt>(Advance());
    ExpectKeyword("case", error::kExpectedCase);
    s->subject = ParseExpression();
    if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
    bool sawElse = false;
    for (;;) {
      SkipSeparators();
      if (AtKeyword("end")) break;
      // Case Else must be the last clause, and a Case after it fails with kExpectedEnd. A Select
      // with no clauses is allowed.
      if (sawElse || !AcceptKeyword("case")) Fail(sawElse ? error::kExpectedEnd : error::kExpectedCase);
      SelectStmt::Clause clause;
      if (AcceptKeyword("else")) {
        sawElse = true;
      } else {
        // One Case may list several values separated by commas.
        do clause.values.push_back(ParseExpression());
        while (AcceptSymbol(","));
      }
      if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
      clause.body = ParseBlock();
      s->clauses.push_back(std::move(clause));
    }
    ExpectKeyword("end", error::kExpectedEnd);
    ExpectKeyword("select", error::kExpectedSelect);
    return s;
  }

  // Pushes the loop kind for Exit checks and pops it on leaving, also when an error is thrown.
  struct LoopScope {
    LoopScope(Parser& p, char kind) : parser(p) { parser.loops_.push_back(kind); }
    ~LoopScope() { parser.loops_.pop_back(); }
    Parser& parser;
  };

  // Handles For Each v In c and For v = a To b with an optional Step, both closed by Next.
  StmtPtr ParseFor() {
    const Token& at = Advance();
    if (AcceptKeyword("each")) {
      auto s = Node<ForEachStmt>(at);
      s->variable = ExpectName();
      ExpectKeyword("in", error::kExpectedIn);
      s->collection = ParseExpression();
      s->body = ParseLoopBody('f');
      ExpectNext();
      return s;
    }
    auto s = Node<ForStmt>(at);
    // Tested before ExpectName so that a reserved word here gets kInvalidForVariable.
    if (Peek().kind != TokenKind::Identifier || IsReserved(Peek().lower)) Fail(error::kInvalidForVariable);
    s->variable = ExpectName();
    ExpectSymbol("=", error::kExpectedEquals);
    s->from = ParseExpression();
    ExpectKeyword("to", error::kExpectedTo);
    s->to = ParseExpression();
    if (AcceptKeyword("step")) s->step = ParseExpression();
    s->body = ParseLoopBody('f');
    ExpectNext();
    return s;
  }

  Block ParseLoopBody(char kind) {
    if (!AtStatementEnd()) Fail(error::kExpectedEndOfStatement);
    LoopScope scope(*this, kind);
    return ParseBlock();
  }

  // A name after Next is consumed without being compared with the loop variable.
  void ExpectNext() {
    ExpectKeyword("next", error::kExpectedNext);
    if (Peek().kind == TokenKind::Identifier && !IsReserved(Peek().lower)) Advance();
  }

  // The condition goes either after Do or after Loop, never both; a second one fails with
  // kExpectedEndOfStatement.
  StmtPtr ParseDo() {
    auto s = Node<DoStmt>(Advance());
    if (AtKeyword("while") || AtKeyword("until")) {
      s->test = Advance().lower == "while" ? DoStmt::Test::WhileBefore : DoStmt::Test::UntilBefore;
      s->condition = ParseExpression();
    }
    s->body = ParseLoopBody('d');
    ExpectKeyword("loop", error::kExpectedLoop);
    if (AtKeyword("while") || AtKeyword("until")) {
      if (s->test != DoStmt::Test::None) Fail(error::kExpectedEndOfStatement);
      s->test = Advance().lower == "while" ? DoStmt::Test::WhileAfter : DoStmt::Test::UntilAfter;
      s->condition = ParseExpression();
    }
    return s;
  }

  // While...Wend is stored as a Do loop with a leading While test and the wend flag. Its loop kind
  // is 'w', so Exit Do inside it fails unless a Do loop also encloses it.
  StmtPtr ParseWhile() {
    auto s = Node<DoStmt>(Advance());
    s->wend = true;
    s->test = DoStmt::Test::WhileBefore;
    s->condition = ParseExpression();
    s->body = ParseLoopBody('w');
    ExpectKeyword("wend", error::kExpectedWend);
    return s;
  }

  // Exit For needs an enclosing For or For Each in the current procedure, and Exit Do needs a Do
  // loop. Exit Sub, Function or Property needs a procedure of that kind. At the top level
  // procedure_ is null, so only loop exits pass.
  StmtPtr ParseExit() {
    auto s = Node<ExitStmt>(Advance());
    const Token& t = Peek();
    const auto inLoop = [this](char kind) { return std::find(loops_.begin(), loops_.end(), kind) != loops_.end(); };
    if (AtKeyword("do") && inLoop('d')) s->what = ExitStmt::What::Do;
    else if (AtKeyword("for") && inLoop('f')) s->what = ExitStmt::What::For;
    else if (AtKeyword("sub") && procedure_ && procedure_->procKind == Procedure::Kind::Sub)
      s->what = ExitStmt::What::Sub;
    else if (AtKeyword("function") && procedure_ && procedure_->procKind == Procedure::Kind::Function)
      s->what = ExitStmt::What::Function;
    else if (AtKeyword("property") && procedure_ && procedure_->procKind != Procedure::Kind::Sub &&
             procedure_->procKind != Procedure::Kind::Function)
      s->what = ExitStmt::What::Property;
    else Fail(error::kInvalidExit, t.line, t.column);
    Advance();
    return s;
  }

  StmtPtr ParseOnError() {
    auto s = Node<OnErrorStmt>(Advance());
    ExpectKeyword("error", error::kSyntax);
    if (AcceptKeyword("resume")) {
      ExpectKeyword("next", error::kSyntax);
      s->resumeNext = true;
    } else {
      ExpectKeyword("goto", error::kSyntax);
      const Token& zero = Peek();
      // Only the literal 0 is accepted, so GoTo with a label or with "00" fails. resumeNext stays
      // false for GoTo 0.
      if (zero.kind != TokenKind::Number || zero.text != "0") Fail(error::kSyntax);
      Advance();
    }
    return s;
  }

  // ----- expressions -----
  ExprPtr ParseExpression() { return ParseBinary(1); }

  // A node's height is one more than its tallest child. Chains such as 1 + 1 + ... + 1 grow in
  // ParseBinary's loop without deeper recursion, so only this check limits them.
  void SetHeight(Expr& e, std::initializer_list<const Expr*> children) {
    uint32_t h = 0;
    for (const Expr* c : children)
      if (c) h = std::max(h, c->height);
    e.height = h + 1;
    if (e.height > kMaxNesting) Fail(error::kOutOfStack, e.line, e.column);
  }

  // Each right operand is read one level above its operator, so equal operators group to the left:
  // a - b - c is (a - b) - c, and 2 ^ 3 ^ 2 is 64. In 1 + 2 * 3 the right side of "+" is read at
  // 10, which still takes "*" at 12.
  ExprPtr ParseBinary(int minPrecedence) {
    Nest nest(*this);
    ExprPtr left = ParseUnary();
    for (;;) {
      const auto info = BinaryOperator(Peek());
      if (!info || info->precedence < minPrecedence) return left;
      const Token& at = Advance();
      auto node = Node<BinaryExpr>(at);
      node->op = info->op;
      node->left = std::move(left);
      node->right = ParseBinary(info->precedence + 1);
      SetHeight(*node, {node->left.get(), node->right.get()});
      left = std::move(node);
    }
  }

  ExprPtr ParseUnary() {
    const Token& t = Peek();
    if (AtKeyword("not") || AtSymbol("-") || AtSymbol("+")) {
      Advance();
      auto node = Node<UnaryExpr>(t);
      const bool isNot = t.kind == TokenKind::Identifier;
      node->op = isNot ? UnaryOp::Not : (t.text == "-" ? UnaryOp::Negate : UnaryOp::Identity);
      node->operand = ParseBinary(isNot ? kComparisonPrecedence : kNegatePrecedence + 1);
      SetHeight(*node, {node->operand.get()});
      return node;
    }
    return ParsePostfixChain(ParsePrimary());
  }

  // The name must follow the dot with no blank. Reserved words are allowed, so obj.End is a
  // member.
  ExprPtr ParseMember(ExprPtr object) {
    const Token& dot = Advance();
    const Token& name = Peek();
    if (name.kind != TokenKind::Identifier || name.spaceBefore) Fail(error::kExpectedIdentifier);
    Advance();
    auto node = Node<MemberExpr>(dot);
    node->object = std::move(object);
    node->name = Name{name.lower, name.text};
    SetHeight(*node, {node->object.get()});
    return node;
  }

  // An empty place becomes a null argument: f(, b) gives null and b, f(a, ) gives a and null, and
  // f() has no arguments.
  ExprPtr ParseCallArgs(ExprPtr callee) {
    const Token& open = Advance();
    auto node = Node<CallExpr>(open);
    node->callee = std::move(callee);
    if (!AtSymbol(")")) {
      for (;;) {
        if (AtSymbol(",") || AtSymbol(")")) node->args.push_back(nullptr);
        else node->args.push_back(ParseExpression());
        if (!AcceptSymbol(",")) break;
      }
    }
    ExpectSymbol(")", error::kExpectedCloseParen);
    uint32_t h = node->callee->height;
    for (const auto& a : node->args)
      if (a) h = std::max(h, a->height);
    node->height = h + 1;
    if (node->height > kMaxNesting) Fail(error::kOutOfStack, node->line, node->column);
    return node;
  }

  // Unlike ParseTarget, this ignores blanks, so inside an expression f (x) is still a call.
  ExprPtr ParsePostfixChain(ExprPtr e) {
    for (;;) {
      if (AtSymbol(".")) e = ParseMember(std::move(e));
      else if (AtSymbol("(")) e = ParseCallArgs(std::move(e));
      else return e;
    }
  }

  // Keeps the inner expression's position. It wraps written parentheses and the single argument of
  // a bare Foo(x) statement.
  ExprPtr Parenthesize(ExprPtr inner) {
    auto node = std::make_unique<ParenExpr>();
    node->line = inner->line;
    node->column = inner->column;
    node->inner = std::move(inner);
    SetHeight(*node, {node->inner.get()});
    return node;
  }

  ExprPtr Literal(const Token& at, Value v) {
    auto node = Node<LiteralExpr>(at);
    node->value = std::move(v);
    return node;
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case TokenKind::Number:
      case TokenKind::Text:
      case TokenKind::Date:
        Advance();
        return Literal(t, t.value);
      case TokenKind::Symbol:
        if (t.text == "(") {
          Advance();
          ExprPtr inner = ParseExpression();
          ExpectSymbol(")", error::kExpectedCloseParen);
          return Parenthesize(std::move(inner));
        }
        if (t.text == ".") return ParseMember(Node<WithObjectExpr>(t));
        // Fail does not return, so no case falls through.
        Fail(error::kExpectedExpression);
      case TokenKind::Identifier: {
        Advance();
        if (t.lower == "true" || t.lower == "false") return Literal(t, Value::Bool(t.lower == "true"));
        if (t.lower == "empty") return Literal(t, Value());
        if (t.lower == "null") return Literal(t, Value::Null());
        if (t.lower == "nothing") return Literal(t, Value::Nothing());
        if (t.lower == "me") return Node<MeExpr>(t);
        // New must be followed by a class name, which is read like any other name.
        if (t.lower == "new") {
          auto node = Node<NewExpr>(t);
          node->className = ExpectName();
          return node;
        }
        // The position comes from t because Advance has already moved past it.
        if (IsReserved(t.lower)) Fail(error::kExpectedExpression, t.line, t.column);
        auto node = Node<NameExpr>(t);
        node->name = Name{t.lower, t.text};
        return node;
      }
      default:
        Fail(error::kExpectedExpression);
    }
  }

  std::vector<Token> tokens_;
  // Checked by Nest on every nested statement and expression.
  StackLimit stack_;
  size_t pos_ = 0;
  uint32_t depth_ = 0;
  // How many single-line If bodies are being read; above 0, Else ends a statement.
  int singleLine_ = 0;
  std::unique_ptr<Unit> unit_;
  // Where Dim and Const store: the unit's globals or the current procedure's locals, or a
  // temporary set while class fields are read.
  Declarations* decls_ = nullptr;
  // The procedure being parsed, or null outside procedures; Exit checks its kind.
  Procedure* procedure_ = nullptr;
  std::vector<char> loops_;  // enclosing loops of the current procedure: 'f' For, 'd' Do, 'w' While
  // Global variables, constants and class names, checked by Declare; procedure names are checked
  // separately.
  std::set<std::string> globalNames_;
  // Names used in the current procedure: its own name when it returns a value, its parameters and
  // its locals.
  std::set<std::string> localNames_;
};

}  // namespace

// Lines count from 0. Only CompileError is caught and returned; any other exception passes to the
// caller.
ExpressionResult ParseExpressionText(std::string_view text) {
  ExpressionResult result;
  try {
    result.expression = Parser(Tokenize(text)).RunExpression();
  } catch (const CompileError& e) {
    result.error = e;
  }
  return result;
}

ParseResult Parse(std::string_view text, uint32_t firstLine) {
  ParseResult result;
  try {
    result.unit = Parser(Tokenize(text, firstLine)).Run();
  } catch (const CompileError& e) {
    result.error = e;
  }
  return result;
}

}  // namespace velmora::script
