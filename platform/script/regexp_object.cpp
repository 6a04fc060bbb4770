/*
 * Implements the script's RegExp object on top of PCRE2. RegExpObject keeps the pattern text and
 * three flags, compiles them into a Compiled only when first needed, and drops that compiled form
 * whenever a property is set. Test asks Compiled::Find once from byte 0. Execute and Replace walk
 * the matches with ForEachMatch: Execute turns each match into a MatchObject holding a SubMatches
 * Collection, all inside an outer Collection, while Replace splices expanded text or a procedure's
 * result between the unmatched stretches. PCRE2 reports byte offsets, which are converted to
 * UTF-16 unit counts wherever a position reaches the script.
 */
#include "platform/script/regexp_object.h"

// PCRE2 needs its code unit width chosen before the header is included; 8 selects the byte API,
// which matches UTF-8 std::string subjects under PCRE2_UTF.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/regexp_pattern.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

// Backtracking steps one match may take, and the memory it may use: beyond them a pattern such
// as (a+)+b on a long text fails at once instead of running for hours.
constexpr uint32_t kMatchLimit = 5'000'000;
// pcre2_set_heap_limit counts in kibibytes, so this is 64 MiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
// Matches one Execute may collect: each is an object of its own.
constexpr size_t kMaxMatches = 1'000'000;

using Span = std::optional<std::pair<size_t, size_t>>;  // byte offsets [first, end); none for a group that took no part

// A copy of one match's ovector: PCRE2's match data is reused by the next Find, so the spans must
// be taken out before the search goes on.
struct MatchResult {
  std::vector<Span> groups;  // [0] the whole match
};

// Only these PCRE2 codes get a specific regular-expression error; every other compile failure
// becomes the general syntax error.
int32_t CompileErrorNumber(int code) {
  switch (code) {
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
      return error::kRegExpBracket;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
      return error::kRegExpParen;
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
      return error::kRegExpRange;
    case PCRE2_ERROR_QUANTIFIER_INVALID:
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
    case PCRE2_ERROR_QUANTIFIER_TOO_BIG:
      return error::kRegExpQuantifier;
    default:
      return error::kRegExpSyntax;
  }
}

// A compiled pattern with what matching it needs.
class Compiled {
 public:
  // The destructor frees the three PCRE2 handles, so a copy would free them twice; instances are
  // shared through shared_ptr instead.
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    pcre2_match_data_free(data_);
    pcre2_match_context_free(context_);
    pcre2_code_free(code_);
  }

  // Throws the pattern's error.
  static std::shared_ptr<Compiled> Make(const std::string& pattern, bool ignoreCase, bool multiline) {
    // The script's dialect is rewritten first, and a pattern the translator refuses raises before
    // PCRE2 sees it.
    const TranslatedPattern translated = TranslatePattern(pattern);
    if (translated.error) Raise(translated.error);
    // MATCH_INVALID_UTF lets a subject that is not valid UTF-8 still be searched instead of
    // failing the match, and NEVER_BACKSLASH_C rejects \C, which could match part of a character.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY |
                       PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
    if (ignoreCase) options |= PCRE2_CASELESS;
    if (multiline) options |= PCRE2_MULTILINE;
    int code = 0;
    PCRE2_SIZE offset = 0;
    // The object is owned from here on, so if any Raise below fires, the destructor frees
    // whichever handles were already created.
    std::shared_ptr<Compiled> c(new Compiled);
    c->code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.pcre.data()), translated.pcre.size(), options,
                             &code, &offset, nullptr);
    if (!c->code_) Raise(CompileErrorNumber(code));
    // Match data sized from the pattern holds one pair for the whole match plus one per group, and
    // that is the count Find walks.
    c->data_ = pcre2_match_data_create_from_pattern(c->code_, nullptr);
    c->context_ = pcre2_match_context_create(nullptr);
    if (!c->data_ || !c->context_) Raise(error::kOutOfMemory);
    pcre2_set_match_limit(c->context_, kMatchLimit);
    pcre2_set_heap_limit(c->context_, kHeapLimitKiB);
    return c;
  }

  // The first match at or after byte `start`; nullopt when there is none.
  std::optional<MatchResult> Find(const std::string& subject, size_t start) {
    // start is a byte offset. The shared match data is overwritten by every call.
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0, data_,
                               context_);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Hitting a match, heap or depth limit, or running out of memory inside PCRE2, becomes the
    // out-of-stack runtime error with its own message rather than a silent no-match.
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
        rc == PCRE2_ERROR_NOMEMORY) {
      throw RuntimeError{error::kOutOfStack,
                         "The regular expression needs more backtracking than is allowed on this text",
                         std::string(kRuntimeErrorSource)};
    }
    if (rc < 0) Raise(error::kInvalidCall);
    // Groups that took no part in the match come back as PCRE2_UNSET and become empty spans, so
    // Piece gives "" and SubMatches gives an empty Value for them.
    const uint32_t count = pcre2_get_ovector_count(data_);
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data_);
    MatchResult match;
    for (uint32_t i = 0; i < count; ++i) {
      if (vector[2 * i] == PCRE2_UNSET) match.groups.emplace_back();
      else match.groups.emplace_back(std::make_pair(vector[2 * i], vector[2 * i + 1]));
    }
    return match;
  }

  // Hands every match from the start (or only the first) to `take`: after an empty match the
  // search goes on one character further, as the language's matcher does.
  template <typename F>
  void ForEachMatch(const std::string& subject, bool global, F&& take) {
    // start may equal subject.size(), so an empty match at the very end is still found.
    size_t start = 0;
    while (start <= subject.size()) {
      auto match = Find(subject, start);
      if (!match) break;
      const auto [first, end] = *match->groups[0];
      take(*match);
      if (!global) break;
      // Worked example: "x*" on "ab" matches empty at 0, then at 1, then at 2. At 2 end equals the
      // size, so the loop stops after three matches. CharLength steps over a whole UTF-8
      // character, so a search never starts inside one.
      if (end > first) start = end;
      else if (end < subject.size()) start = end + CharLength(subject, end);
      else break;
    }
  }

 private:
  Compiled() = default;
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
  pcre2_match_context* context_ = nullptr;
};

// An unset span gives an empty string, not an error.
std::string Piece(const std::string& subject, const Span& span) {
  return span ? subject.substr(span->first, span->second - span->first) : std::string();
}

// A collection as the regular-expression objects hand them out: Count, Item (the default) and
// For Each.
class Collection : public Object {
 public:
  // typeName_ is the only thing that distinguishes a Matches collection from a SubMatches
  // collection.
  Collection(std::string typeName, std::vector<Value> items)
      : typeName_(std::move(typeName)), items_(std::move(items)) {}

  std::string TypeName() const override { return typeName_; }
  bool HasMember(std::string_view name) const override { return name.empty() || name == "item" || name == "count"; }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    // The collection is read-only. The default member "" and "item" share the index path below.
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "count") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Long(static_cast<int32_t>(items_.size()));
      return Outcome::Ok();
    }
    if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
    // Indices are zero-based: Item(0) is the first entry, and a negative index or one past the end
    // is an invalid call.
    const int32_t index = ToLong(args[0]);
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return Outcome::Error(error::kInvalidCall);
    result = items_[static_cast<size_t>(index)];
    return Outcome::Ok();
  }

  // For Each gets a copy of the items, so it works on a snapshot.
  bool Enumerate(std::vector<Value>& items) override {
    items = items_;
    return true;
  }

 private:
  std::string typeName_;
  std::vector<Value> items_;
};

// A fixed record of one match. Its default member is Value, so using the match as text gives the
// matched text.
class MatchObject : public Object {
 public:
  MatchObject(std::string value, int32_t firstIndex, int32_t length, std::shared_ptr<Object> subMatches)
      : value_(std::move(value)), firstIndex_(firstIndex), length_(length), subMatches_(std::move(subMatches)) {}

  std::string TypeName() const override { return "IMatch2"; }
  bool HasMember(std::string_view name) const override {
    return name.empty() || name == "value" || name == "firstindex" || name == "length" || name == "submatches";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    if (name.empty() || name == "value") result = Value::Str(value_);
    else if (name == "firstindex") result = Value::Long(firstIndex_);
    else if (name == "length") result = Value::Long(length_);
    else result = Value::Obj(subMatches_);
    return Outcome::Ok();
  }

 private:
  std::string value_;
  int32_t firstIndex_;
  int32_t length_;
  std::shared_ptr<Object> subMatches_;
};

class RegExpObject : public Object {
 public:
  std::string TypeName() const override { return "IRegExp2"; }

  // The empty name is absent, so a RegExp has no default member.
  bool HasMember(std::string_view name) const override {
    return name == "pattern" || name == "global" || name == "ignorecase" || name == "multiline" || name == "test" ||
           name == "execute" || name == "replace";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    // The three flags and Pattern are handled before the HasMember/Get check below, because they
    // also accept Put.
    if (name == "pattern") return Property(access, args, result, [&](const Value* v) {
             if (v) pattern_ = ToText(*v);
             return Value::Str(pattern_);
           });
    if (name == "global") return Flag(access, args, result, global_);
    if (name == "ignorecase") return Flag(access, args, result, ignoreCase_);
    if (name == "multiline") return Flag(access, args, result, multiline_);
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "replace") {
      if (args.size() != 2) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Str(Replace(ToText(args[0]), args[1]));
      return Outcome::Ok();
    }
    // Test and Execute both take exactly one argument, the subject text.
    if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
    const std::string subject = ToText(args[0]);
    if (name == "test") {
      // Test always searches from byte 0 and looks for one match, whatever Global says.
      result = Value::Bool(Pattern()->Find(subject, 0).has_value());
      return Outcome::Ok();
    }
    result = Value::Obj(Matches(subject));
    return Outcome::Ok();
  }

 private:
  template <typename F>
  Outcome Property(Access access, std::vector<Value>& args, Value& result, F&& property) {
    // Assigning with Set is refused for every property.
    if (access == Access::PutRef) return Outcome::Error(error::kNoSuchMember);
    if (access == Access::Put) {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      property(&args[0]);
      // Any Put drops the compiled form, even when the value is unchanged, so the next match
      // recompiles with the current text and flags.
      compiled_.reset();
      return Outcome::Ok();
    }
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    // A null value tells the property lambda to read without writing.
    result = property(nullptr);
    return Outcome::Ok();
  }

  Outcome Flag(Access access, std::vector<Value>& args, Value& result, bool& flag) {
    return Property(access, args, result, [&](const Value* v) {
      if (v) flag = ToBool(*v);
      return Value::Bool(flag);
    });
  }

  // Held by the caller while it matches: a replacement procedure may change the pattern.
  std::shared_ptr<Compiled> Pattern() {
    // Make throws on a bad pattern, so a compile error shows up at the first Test, Execute or
    // Replace rather than when Pattern is assigned.
    if (!compiled_) compiled_ = Compiled::Make(pattern_, ignoreCase_, multiline_);
    return compiled_;
  }

  std::shared_ptr<Object> Matches(const std::string& subject) {
    // The index is built once per Execute, so each match's position is looked up rather than
    // recounted from the start.
    const UnitIndex index(subject);
    // Converts a byte offset to the number of UTF-16 units before it. A character above U+FFFF
    // takes 4 bytes and counts as 2 units, so Length is the difference of two converted ends.
    const auto position = [&](size_t byte) { return static_cast<int32_t>(index.UnitsBefore(byte)); };
    std::vector<Value> items;
    Pattern()->ForEachMatch(subject, global_, [&](const MatchResult& m) {
      // The check runs before an item is added, so at most kMaxMatches matches are kept and the
      // next one raises.
      if (items.size() == kMaxMatches) Raise(error::kOutOfMemory);
      std::vector<Value> groups;
      // SubMatches starts at group 1, leaving out the whole match.
      for (size_t g = 1; g < m.groups.size(); ++g)
        groups.push_back(m.groups[g] ? Value::Str(Piece(subject, m.groups[g])) : Value());
      const auto [first, end] = *m.groups[0];
      items.push_back(Value::Obj(std::make_shared<MatchObject>(
          Piece(subject, m.groups[0]), position(first), position(end) - position(first),
          std::make_shared<Collection>("ISubMatches", std::move(groups)))));
    });
    return std::make_shared<Collection>("IMatchCollection2", std::move(items));
  }

  std::string Replace(const std::string& subject, const Value& replacement) {
    // Any object value is taken as a callback. Anything else is converted to text once, before the
    // loop.
    const bool callback = replacement.IsObject();
    const std::string text = callback ? std::string() : ToText(replacement);
    std::string out;
    size_t last = 0;
    Pattern()->ForEachMatch(subject, global_, [&](const MatchResult& m) {
      const auto [first, end] = *m.groups[0];
      // Copies the unmatched text between the previous match's end and this match's start.
      out.append(subject, last, first - last);
      if (callback) out += Call(replacement, subject, m);
      else Expand(text, subject, m, out);
      last = end;
      // The size is checked after every match, so a growing result is stopped early rather than
      // only at the end.
      CheckTextSize(out.size());
    });
    // Copies the text after the last match, or the whole subject when nothing matched.
    out.append(subject, last, std::string::npos);
    CheckTextSize(out.size());
    return out;
  }

  // A procedure reference as the replacement: called with the match, each group, the match's
  // position and the whole text; what it returns replaces the match.
  static std::string Call(const Value& function, const std::string& subject, const MatchResult& m) {
    std::vector<Value> args;
    for (const Span& g : m.groups) args.push_back(g ? Value::Str(Piece(subject, g)) : Value());
    const size_t first = m.groups[0]->first;
    // The position is counted in UTF-16 units from the start of the subject, recounted for each
    // match.
    args.push_back(Value::Long(static_cast<int32_t>(UnitCount(std::string_view(subject).substr(0, first)))));
    args.push_back(Value::Str(subject));
    Value result;
    // The default member is called with Get. An object value that holds no object gives the
    // object-not-set error.
    Check(function.AsObject() ? function.AsObject()->Invoke("", Access::Get, args, result)
                              : Outcome::Error(error::kObjectNotSet),
          "");
    return ToText(result);
  }

  // The replacement text with its $ forms: $$ a dollar, $& the match, $` the text before it, $'
  // the text after it, $n and $nn a group (two digits when that group exists); any other $ is
  // the character.
  static void Expand(const std::string& text, const std::string& subject, const MatchResult& m, std::string& out) {
    // The number of groups, not counting the whole match.
    const size_t groups = m.groups.size() - 1;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // A lone $ at the end of the text is copied as it stands.
      if (c != '$' || i + 1 >= text.size()) {
        out += c;
        continue;
      }
      const char next = text[i + 1];
      if (next == '$') {
        out += '$';
        ++i;
      } else if (next == '&') {
        out += Piece(subject, m.groups[0]);
        ++i;
      } else if (next == '`') {
        out.append(subject, 0, m.groups[0]->first);
        ++i;
      } else if (next == '\'') {
        out.append(subject, m.groups[0]->second, std::string::npos);
        ++i;
      } else if (next >= '0' && next <= '9') {
        // With 12 groups, "$12" means group 12 and uses both digits. With 3 groups, "$12" is group
        // 1 followed by a literal "2". "$0" falls outside the range, so the $ is copied here and
        // the 0 on the next pass.
        size_t group = static_cast<size_t>(next - '0');
        size_t used = 1;
        if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') {
          const size_t two = group * 10 + static_cast<size_t>(text[i + 2] - '0');
          if (two >= 1 && two <= groups) {
            group = two;
            used = 2;
          }
        }
        if (group >= 1 && group <= groups) {
          out += Piece(subject, m.groups[group]);
          i += used;
        } else {
          // i is not advanced, so the digit after the $ is copied on the next pass.
          out += c;
        }
      } else {
        out += c;
      }
    }
  }

  std::string pattern_;
  bool global_ = false;
  bool ignoreCase_ = false;
  bool multiline_ = false;
  // The cache Pattern() fills; a Put to any property resets it.
  std::shared_ptr<Compiled> compiled_;
};

}  // namespace

// Each call makes a fresh object with an empty pattern and all flags off.
std::shared_ptr<Object> MakeRegExpObject() { return std::make_shared<RegExpObject>(); }

}  // namespace velmora::script
