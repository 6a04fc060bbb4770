// RegExp: matching as the language's dialect means it (translated for PCRE2), Matches and
// SubMatches, Replace with its $ forms or a procedure, flags, and patterns it refuses.
#include <gtest/gtest.h>

#include "platform/script/regexp_pattern.h"
#include "platform/script/tests/script_fixture.h"

namespace velmora::script::testing {
namespace {

// RegExp cases check positions and replacement forms. FirstIndex is zero-based and counts UTF-16
// units. "address changed from " is 21 units, so the first address sits at 21; after its 9 units
// and " to ", the second sits at 34. In "😀 42 a😀😀" the emoji counts as 2 units, which puts "42" at
// 3 and the closing pair, length 4, at 7. A replacement procedure receives the match, each
// submatch, then the position and the source, so alice reports 3 and bob reports 15. $10 names
// group 10 when ten groups exist, while $0 and $3 stay literal.
INSTANTIATE_TEST_SUITE_P(
    RegExp, Scripts,
    ::testing::Values(
        ScriptCase{"ExecuteWithAndWithoutGlobal", R"vbs(
Set re = New RegExp
re.Pattern = "(\d+)\.(\d+)\.(\d+)\.(\d+)"
text = "address changed from 192.0.2.1 to 198.51.100.7"
Set first = re.Execute(text)
Out first.Count, first(0).Value, first(0).FirstIndex, first(0).Length, first(0).SubMatches.Count, first(0).SubMatches(3)
re.Global = True
Set all = re.Execute(text)
Out all.Count, all.Item(1).Value, all(1).SubMatches(0)
For Each m In all
  Out m.FirstIndex
Next
Out TypeName(all), TypeName(all(0)), TypeName(all(0).SubMatches))vbs",
                   "1|192.0.2.1|21|9|4|1|2|198.51.100.7|198|21|34|IMatchCollection2|IMatch2|ISubMatches"},
        ScriptCase{"PositionsCountCharacters", R"vbs(
Set re = CreateObject("VBScript.RegExp")
re.Pattern = "\d+"
Set m = re.Execute("h" & ChrW(233) & "llo 42")(0)
Out m.FirstIndex, m.Length, Mid("h" & ChrW(233) & "llo 42", m.FirstIndex + 1, m.Length))vbs",
                   "6|2|42"},
        ScriptCase{"PositionsCountUtf16Units", R"vbs(
Function Where(match, position, source)
  Where = "<" & position & ">"
End Function
Set re = New RegExp
re.Pattern = "\d+|😀+"
re.Global = True
Set all = re.Execute("😀 42 a😀😀")
Out all(0).FirstIndex, all(0).Length, all(1).FirstIndex, all(1).Length, all(2).FirstIndex, all(2).Length
Out re.Replace("𐐨x 7 😀", GetRef("Where")))vbs",
                   "0|2|3|2|7|4|𐐨x <4> <6>"},
        ScriptCase{"TestAndIgnoreCase", R"vbs(
Set re = New RegExp
re.Pattern = "^error:"
Out re.Test("Error: disk full"), re.Test("error: disk full")
re.IgnoreCase = True
Out re.Test("Error: disk full"), re.IgnoreCase, re.Pattern)vbs",
                   "False|True|True|True|^error:"},
        ScriptCase{"MultilineAnchors", R"vbs(
Set re = New RegExp
re.Pattern = "^\w+$"
re.Global = True
text = "alpha" & vbLf & "beta"
Out re.Test(text), re.Execute(text).Count
re.Multiline = True
Set lines = re.Execute(text)
Out lines.Count, lines(1).Value, lines(1).FirstIndex
re.Multiline = False
re.Pattern = "end$"
Out re.Test("the end" & vbLf), re.Test("the end"))vbs",
                   "False|0|2|beta|6|False|True"},
        ScriptCase{"ReplaceForms", R"vbs(
Set re = New RegExp
re.Pattern = "(\w+)@(\w+)"
Out re.Replace("mail a@b and c@d", "$2 at $1")
re.Global = True
Out re.Replace("mail a@b and c@d", "$2 at $1")
Out re.Replace("x@y", "[$&] [$$] [$0] [$3] [$`|$']")
re.Pattern = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"
Out re.Replace("abcdefghij", "$10 $1 $01"))vbs",
                   "mail b at a and c@d|mail b at a and d at c|[x@y] [$] [$0] [$3] [|]|j a a"},
        ScriptCase{"EmptyMatchesMoveOn", R"vbs(
Set re = New RegExp
re.Pattern = "x*"
re.Global = True
Out re.Replace("abc", "-"), re.Execute("abc").Count
re.Pattern = "(x)?b"
Set m = re.Execute("ab")(0)
Out IsEmpty(m.SubMatches(0)), re.Replace("ab", "[$1]"))vbs",
                   "-a-b-c-|4|True|a[]"},
        ScriptCase{"ReplaceCallsAProcedure", R"vbs(
Function Mask(match, user, domain, position, source)
  Mask = Left(user, 1) & "***@" & domain & "(" & position & ")"
End Function
Set re = New RegExp
re.Pattern = "(\w+)@(\w+)"
re.Global = True
Out re.Replace("to alice@corp, bob@home", GetRef("Mask")))vbs",
                   "to a***@corp(3), b***@home(15)"},
        ScriptCase{"TheDialectsOwnMeanings", R"vbs(
Set re = New RegExp
Sub T(pattern, text)
  re.Pattern = pattern
  Out re.Test(text)
End Sub
T "\Ab", "Ab"
T "\Ab", "b"
T "a{b", "a{b"
T "[[:alpha:]]", "a"
T "[[:alpha:]]", ":]"
T "^\x41\u00e9\101$", "A" & ChrW(233) & "A"
T "^\v$", Chr(11)
T "^(a)\1$", "aa"
T "^[^]$", vbLf
T "^.$", vbLf
T "^[]$", "x"
T "\8", "8")vbs",
                   "True|False|True|False|True|True|True|True|True|False|False|True"},
        ScriptCase{"PatternErrors", R"vbs(
Set re = New RegExp
Sub T(pattern)
  On Error Resume Next
  re.Pattern = pattern
  x = re.Test("text")
  Out Err.Number
End Sub
T "(abc"
T "[abc"
T "a**"
T "a++"
T "(?<=a)b"
T "(?i)a"
T "[z-a]"
T "abc\"
re.Pattern = "^(a+)+$"
On Error Resume Next
x = re.Test(String(40, "a") & "!")
Out Err.Number)vbs",
                   "5020|5019|5018|5018|5017|5017|5021|5017|28"}),
    CaseName);

// Each row of the translation table holds the source pattern in the script dialect, the exact
// PCRE2 text it should become, and the expected error number. An error of 0 means the pattern is
// accepted, and refused rows expect an empty pcre.
struct PatternCase {
  // The name becomes the test name through the lambda at the end of the table, so it must be
  // unique and made of letters, digits or underscores.
  const char* name;
  const char* pattern;
  const char* pcre;
  int32_t error;
};

// A plain parameterised fixture: TranslatePattern is exercised directly, without a ScriptHost or a
// script.
class PatternTranslation : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTranslation, RewritesOrRefuses) {
  // Both the error and the produced PCRE2 text are checked on every row, so a refusal must also
  // leave pcre empty, and an accepted pattern must report error 0.
  const TranslatedPattern t = TranslatePattern(GetParam().pattern);
  EXPECT_EQ(t.error, GetParam().error);
  EXPECT_EQ(t.pcre, GetParam().pcre);
}

// In (a)\1\2\12\0, only \1 names an existing group. It stays a back-reference inside (?:...),
// while \2, \12 and \0 become the octal bytes \x02, \x0a and \x00. With one group, \2222222222
// takes three octal digits, 222 = 2*64 + 2*8 + 2 = 146 = 0x92, and leaves the rest literal. \cJ
// becomes \x0a because J is the tenth letter, and a bare \c keeps its backslash escaped. Braces
// that cannot form a quantifier, as in b{c and {,2}, get an escaped opening brace.
INSTANTIATE_TEST_SUITE_P(
    Table, PatternTranslation,
    ::testing::Values(PatternCase{"PlainStaysAsItIs", "^(\\d+)\\.(?:\\w|\\s)*?$", "^(\\d+)\\.(?:\\w|\\s)*?$", 0},
                      PatternCase{"IdentityEscapesAreLetters", "\\A\\Z\\z\\Q\\E\\p\\h\\K\\G", "AZzQEphKG", 0},
                      PatternCase{"VerticalTabAndControls", "\\v\\cJ\\c", "\\x0b\\x0a\\\\c", 0},
                      PatternCase{"HexAndUnicodeEscapes", "\\x41\\xZ\\u00e9\\u12", "\\x41xZ\\u00e9u12", 0},
                      PatternCase{"BackReferencesAndOctal", "(a)\\1\\2\\12\\0", "(a)(?:\\1)\\x02\\x0a\\x00", 0},
                      PatternCase{"ANumberBeyondEveryGroupIsOctal", "(a)\\2222222222", "(a)\\x922222222", 0},
                      PatternCase{"BracesThatQuantifyNothing", "a{2,3}b{c{,2}", "a{2,3}b\\{c\\{,2}", 0},
                      PatternCase{"ClassesKeepTheirBracketsLiteral", "[[:alpha:]][\\b\\B]", "[\\[:alpha:]][\\x08B]", 0},
                      PatternCase{"EmptyClasses", "[]a[^]", "[]a[^]", 0},
                      PatternCase{"LookaheadsStay", "a(?=b)(?!c)", "a(?=b)(?!c)", 0},
                      PatternCase{"LookbehindIsRefused", "(?<=a)b", "", 5017},
                      PatternCase{"NamedGroupIsRefused", "(?<n>a)", "", 5017},
                      PatternCase{"InlineFlagsAreRefused", "(?i)a", "", 5017},
                      PatternCase{"PossessiveIsRefused", "a{2}+", "", 5018},
                      PatternCase{"UnclosedClass", "[ab", "", 5019},
                      PatternCase{"TrailingBackslash", "ab\\", "", 5017}),
    [](const ::testing::TestParamInfo<PatternCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora::script::testing
