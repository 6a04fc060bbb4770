// Scripts run through the host contract; each records values with `Out` and the table holds what
// must be recorded, joined by "|".
#include <gtest/gtest.h>

#include "platform/script/tests/script_fixture.h"

namespace velmora::script::testing {
namespace {

// A fresh ScriptHost is built for each case, and every suite below feeds this one body; the third
// field of each ScriptCase is the whole expected record. Both checks use EXPECT rather than
// ASSERT, so a script that fails to load still has its partial output compared. Both failure
// messages carry the host's ErrorSummary, which shows where the script stopped.
TEST_P(Scripts, RecordExpectedValues) {
  ScriptHost host;
  // The scripts that provoke runtime errors turn on On Error Resume Next and read Err themselves,
  // so Load is expected to succeed for every case in the table.
  EXPECT_TRUE(host.Load(GetParam().script)) << host.ErrorSummary();
  // The whole recorded string is compared, so a missing, extra or reordered value fails. With "Out
  // a, b" each argument becomes its own entry: in DimAndAssignment, a = 5 and b = a * 2 = 10 give
  // "5|10". Values are recorded in their text form. A Boolean shows as True or False, while Not 0
  // shows as -1, and Out of Abs(Null) = Null records "Null".
  EXPECT_EQ(host.Output(), GetParam().expected) << host.ErrorSummary();
}

// Statement cases trace control flow and parameter passing through recorded values. In
// ForWithStepAndExit, Step -3 from 10 gives 10, 7, 4, 1, and Exit For leaves i at 3. A loop from 1
// To 0 runs no body yet still sets i to 1, and Step 0.5 gives 1, 1.5, 2. In
// ByRefAndByValParameters, p goes from 1 to 2 (Twice), then 102 (Outer passes n on to Inner by
// reference), then 204 (Call Twice). Twice (p), q and Inner(r) without Call pass a parenthesised
// copy, so p stays 204 and r stays 105. A Const passed ByRef keeps 1.
INSTANTIATE_TEST_SUITE_P(
    Statements, Scripts,
    ::testing::Values(
        ScriptCase{"DimAndAssignment", "Dim a, b\na = 5 : b = a * 2\nOut a, b", "5|10"},
        ScriptCase{"BlockIf", R"(
Sub T(x)
  If x < 0 Then
    Out "neg"
  ElseIf x = 0 Then
    Out "zero"
  Else
    Out "pos"
  End If
End Sub
T -1 : T 0 : T 3)",
                   "neg|zero|pos"},
        ScriptCase{"SingleLineIf", R"(
x = 3
If x > 2 Then Out "big" Else Out "small"
If x > 5 Then Out "huge" Else Out "not huge" : Out "same line"
If x = 3 Then Out "a" : Out "b"
If x = 4 Then Out "never")",
                   "big|not huge|same line|a|b"},
        ScriptCase{"SelectCase", R"(
For Each v In Array(1, "b", 7, 3)
  Select Case v
    Case 1, 2
      Out "one or two"
    Case "b"
      Out "bee"
    Case 3: Out "three"
    Case Else
      Out "other " & v
  End Select
Next)",
                   "one or two|bee|other 7|three"},
        ScriptCase{"ForWithStepAndExit", R"(
For i = 10 To 1 Step -3 : Out i : Next
For i = 1 To 10
  If i = 3 Then Exit For
Next
Out i
For i = 1 To 0 : Out "never" : Next
Out i
For i = 1 To 2 Step 0.5 : Out i : Next)",
                   "10|7|4|1|3|1|1|1.5|2"},
        ScriptCase{"ForEachWalksArraysFirstIndexFastest", R"(
Dim a(1, 1)
a(0, 0) = "a" : a(1, 0) = "b" : a(0, 1) = "c" : a(1, 1) = "d"
For Each x In a : Out x : Next
For Each x In Array() : Out "never" : Next)",
                   "a|b|c|d"},
        ScriptCase{"DoAndWhileLoops", R"(
i = 0
Do While i < 3 : i = i + 1 : Loop
Out i
Do Until i = 0 : i = i - 1 : Loop
Out i
Do : i = i + 1 : Loop While i < 5
Out i
Do : i = i + 1 : Loop Until i >= 5
Out i
Do
  i = i + 1
  If i = 9 Then Exit Do
Loop
Out i
While i > 7 : i = i - 1 : Wend
Out i
Do
  While True
    Exit Do
  Wend
Loop
Out "out")",
                   "3|0|5|6|9|7|out"},
        ScriptCase{"ByRefAndByValParameters", R"(
Sub Twice(ByRef a, ByVal b)
  a = a * 2 : b = b * 2
End Sub
Sub Outer(n)
  Inner n
End Sub
Sub Inner(m)
  m = m + 100
End Sub
p = 1 : q = 1
Twice p, q
Out p, q
Outer p
Out p
Call Twice(p, q)
Out p
Twice (p), q
Out p
r = 5
Inner r : Out r
Inner (r) : Out r
Inner(r) : Out r
Const k = 1
Inner k : Out k)",
                   "2|1|102|204|204|105|105|105|1"},
        ScriptCase{"ByRefReachesArrayElements", R"(
Sub Bump(ByRef n)
  n = n + 1
End Sub
Sub Keep(ByVal n)
  n = n + 1
End Sub
Dim a(2), m(1, 2)
a(0) = 1 : a(2) = 10
Bump a(0) : Call Bump(a(2)) : Keep a(0) : Bump (a(2))
Out a(0), a(2)
m(1, 2) = 5
Bump m(1, 2) : Bump m(1, 2)
Out m(1, 2), IsEmpty(m(0, 2))
ReDim d(1) : d(1) = 6
Bump d(1)
Out d(1)
Dim n : n = Array(Array(1, 2), 3)
Bump n(0)(1)
Out n(0)(1)
i = 0
Function NextIndex()
  i = i + 1 : NextIndex = i
End Function
Dim c(3)
Bump c(NextIndex())
Out i, c(1))",
                   "2|11|7|True|7|3|1|1"},
        ScriptCase{"SwapHelperSortsAnArray", R"(
Sub Swap(ByRef x, ByRef y)
  Dim t : t = x : x = y : y = t
End Sub
a = Array(5, 3, 9, 1, 7)
For i = 0 To UBound(a) - 1
  For j = 0 To UBound(a) - 1 - i
    If a(j) > a(j + 1) Then Swap a(j), a(j + 1)
  Next
Next
Out Join(a, ",")
Dim g(1, 1)
g(0, 0) = "tl" : g(1, 1) = "br"
Swap g(0, 0), g(1, 1)
Out g(0, 0), g(1, 1)
x = "v" : Swap x, a(0)
Out x, a(0)
Swap a(2), a(2)
Out a(2))",
                   "1,3,5,7,9|br|tl|1|v|5"},
        ScriptCase{"ByRefReachesClassFieldsNamedDirectly", R"(
Sub Bump(ByRef n)
  n = n + 1
End Sub
Sub Swap(ByRef x, ByRef y)
  Dim t : t = x : x = y : y = t
End Sub
Class Counter
  Public count
  Private items(1)
  Sub Class_Initialize
    count = 0 : items(0) = "a" : items(1) = "b"
  End Sub
  Sub Tick
    Bump count
    Swap items(0), items(1)
  End Sub
  Function Shown
    Shown = count & items(0) & items(1)
  End Function
End Class
Set c = New Counter
c.Tick : c.Tick : c.Tick
Out c.Shown
Bump c.count
Out c.count)",
                   "3ba|3"},
        ScriptCase{"ByRefElementOfAnObjectIsAValue", R"(
Sub Bump(ByRef n)
  n = n + 1
End Sub
Set d = CreateObject("Scripting.Dictionary")
d("k") = 1
Bump d("k")
Out d("k"))",
                   "1"},
        ScriptCase{"ByRefElementKeepsWhatWasGivenBeforeAnError", R"(
ReDim a(1)
Sub SetThenFail(ByRef n)
  n = "set"
  Err.Raise 5
End Sub
On Error Resume Next
SetThenFail a(1)
Out a(1), Err.Number
Err.Clear
ReDim a(2)
Out Err.Number, UBound(a))",
                   "set|5|0|2"},
        ScriptCase{"ByRefElementIsTheElementForTheWholeCall", R"(
Dim counters(2), saved
counters(0) = 0 : counters(1) = 2 : counters(2) = 0
Sub SaveCounters
  saved = Join(counters, ",")
End Sub
Sub Incr(ByRef c)
  c = c + 1
  SaveCounters
  Out counters(2)
End Sub
Incr counters(2)
Out saved
Sub Bump2(ByRef a, ByRef b)
  a = a + 1 : b = b + 10
End Sub
arr = Array(0, 5)
Bump2 arr(0), arr(0)
Out arr(0)
Dim m(1, 1)
m(1, 0) = 1
Bump2 m(1, 0), m(1, 0)
Out m(1, 0)
Sub Snapshot(ByRef e)
  copy = arr
  e = "new"
  Out copy(1), arr(1)
End Sub
Snapshot arr(1))",
                   "1|0,2,1|11|12|5|new"},
        ScriptCase{"ByRefElementPassedOnReachesTheSameElement", R"(
grid = Array(Array(1, 2), 3)
Sub Inner(ByRef cell)
  cell = cell * 10
  Out grid(0)(1)
End Sub
Sub Outer(ByRef row)
  Inner row(1)
  Bump row(1), grid(0)(1)
End Sub
Sub Bump(ByRef x, ByRef y)
  x = x + 1 : y = y + 1
End Sub
Outer grid(0)
Out grid(0)(1)
Sub Grow(ByRef e)
  ReDim e(2)
  e(1) = "x"
  Out UBound(grid(1))
End Sub
Grow grid(1)
Out grid(1)(1))",
                   "20|22|2|x"},
        ScriptCase{"ArrayWithAnElementHeldByRefIsLocked", R"(
ReDim a(1)
Dim f(1)
Sub Resize(ByRef n)
  ReDim a(0)
  n = "late"
End Sub
Sub Keep(ByRef n)
  ReDim Preserve a(3)
End Sub
Sub Clear(ByRef n)
  Erase a
End Sub
Sub ClearFixed(ByRef n)
  Erase f
End Sub
Sub Reassign(ByRef n)
  a = Array(7)
End Sub
Sub HoldCell(ByRef row)
  HoldBoth row, row(0)
End Sub
Sub HoldBoth(ByRef whole, ByRef cell)
  On Error Resume Next
  ReDim grid(0)
  Out Err.Number
  Err.Clear
  ReDim whole(3)
  Out Err.Number
  Err.Clear
  whole(0) = "cell"
  Out cell
End Sub
On Error Resume Next
a(0) = "kept" : f(0) = "kept"
Resize a(1) : Out Err.Number, UBound(a), a(1) : Err.Clear
Keep a(0) : Out Err.Number, UBound(a) : Err.Clear
Clear a(0) : Out Err.Number, UBound(a) : Err.Clear
ClearFixed f(1) : Out Err.Number, f(0) : Err.Clear
Reassign a(0) : Out Err.Number, a(0) : Err.Clear
grid = Array(Array(1))
HoldCell grid(0) : Out Err.Number, UBound(grid) : Err.Clear
ReDim a(0) : Out Err.Number, UBound(a))",
                   "10|1|Empty|10|1|10|1|10|kept|10|kept|10|10|cell|0|0|0|0"},
        ScriptCase{"FunctionsAndExit", R"(
Function F(x)
  F = "small"
  If x > 10 Then F = "big" : Exit Function
  F = F & "!"
End Function
Sub S
  Out "in"
  Exit Sub
  Out "never"
End Sub
Out F(1), F(20)
S
Call S)",
                   "small!|big|in|in"},
        ScriptCase{"Recursion", R"(
Function Fact(n)
  If n <= 1 Then
    Fact = 1
  Else
    Fact = n * Fact(n - 1)
  End If
End Function
Out Fact(10))",
                   "3628800"},
        ScriptCase{"ConstantsCommentsAndContinuations", R"(
Const Greeting = "Hello", Answer = 42, Neg = -1
Rem a comment line
x = Greeting & _
    ", world" ' a trailing comment
Out x, Answer + Neg  : rem another comment)",
                   "Hello, world|41"},
        ScriptCase{"ReDimPreserveAndErase", R"(
Dim a()
ReDim a(2)
a(0) = "x" : a(2) = "z"
ReDim Preserve a(4)
Out UBound(a), a(0), a(2), IsEmpty(a(4))
ReDim a(1)
Out IsEmpty(a(0))
Dim m(1, 2)
m(1, 2) = 5
ReDim Preserve b(1, 1)
b(1, 1) = "kept"
ReDim Preserve b(1, 3)
Out b(1, 1), UBound(b, 2)
Erase m
Out IsEmpty(m(1, 2)), UBound(m, 2))",
                   "4|x|z|True|True|kept|3|True|2"},
        ScriptCase{"ArraysHaveValueSemantics", R"(
Dim m(2, 3)
For i = 0 To 2 : For j = 0 To 3 : m(i, j) = i * 10 + j : Next : Next
Out m(2, 3), UBound(m, 1), UBound(m, 2)
b = Array(1, Array(2, 3))
Out b(1)(0)
c = b
c(0) = 99
Out b(0), c(0)
Sub Change(arr)
  arr(0) = "changed"
End Sub
Change c
Out c(0))",
                   "23|2|3|2|1|99|changed"},
        ScriptCase{"ObjectsAndNamedItem", R"(
Set o = Nothing
Out o Is Nothing, IsObject(o)
Set f = CreateObject("Scripting.FileSystemObject")
Set g = f
Out f Is g, f Is Nothing, TypeName(f)
Test.Out "through the item name"
Stored = "kept"
Out Test.Stored, Stored)",
                   "True|True|True|False|FileSystemObject|through the item name|kept|kept"},
        ScriptCase{"MsgBoxAnswersOk", "Out MsgBox(\"Hello\", vbOKOnly, \"Title\") = vbOK", "True"},
        ScriptCase{"ImplicitVariablesWithoutOptionExplicit", R"(
Sub S
  local = 1
End Sub
S
Out IsEmpty(local), IsEmpty(neverAssigned))",
                   "True|True"},
        ScriptCase{"OptionExplicitDeclarationsCountWherever", R"(
Option Explicit
Sub S
  Out g
End Sub
Dim g
g = 5
S)",
                   "5"}),
    CaseName);

// Operator cases pin result types as well as values. Integer addition widens on overflow: 1 + 1
// stays Integer, 32767 + 1 becomes Long and 2147483647 + 1 becomes Double, while two Bytes add as
// Integer (200 + 100 = 300). &HFFFF reads as the 16-bit Integer -1, but &H10000 reads as 65536.
// "1" + 1 converts the text and gives the Double 2. For precedence, -2 ^ 2 is -4, 2 + 3 & 4 adds
// first to give "54", and 10 - 2 - 3 groups leftward to 5. A text variable compared with a numeric
// variable is unequal ("10" against 10), yet it equals the numeric literal 10.
INSTANTIATE_TEST_SUITE_P(
    Operators, Scripts,
    ::testing::Values(
        ScriptCase{"ArithmeticWidens",
                   "Out TypeName(1 + 1), TypeName(32767 + 1), TypeName(2147483647 + 1), TypeName(1.5 + 1), "
                   "TypeName(CByte(200) + CByte(100)), 32767 * 2",
                   "Integer|Long|Double|Double|Integer|65534"},
        ScriptCase{"PlusOnTextAndNumbers", "Out \"1\" + 1, TypeName(\"1\" + 1), \"a\" + \"b\", 1 & 2, TypeName(1 & 2)",
                   "2|Double|ab|12|String"},
        ScriptCase{"DivisionOperators", "Out 7 \\ 2, 7 Mod 3, -7 Mod 3, 2 ^ 10, 7 / 2, 5.5 \\ 1, 1 / 3",
                   "3|1|-1|1024|3.5|6|0.333333333333333"},
        ScriptCase{"NumberTexts", "Out 1E+20, 1.5E-07, 0.1 + 0.2, -0.5, 123456789012345, &HFF, &HFFFF, &H10000",
                   "1E+20|1.5E-07|0.3|-0.5|123456789012345|255|-1|65536"},
        ScriptCase{"TextAgainstNumber", R"(
s = "10" : n = 10
Out s = n, s = 10, n = "10", s > n, "abc" < "abd", 2 < 10, "2" < "10", s = 10.0, "x" = 1)",
                   "False|True|True|True|True|True|False|True|False"},
        ScriptCase{"NullPropagates",
                   "Out IsNull(Null + 1), IsNull(Null & Null), \"a\" & Null, IsNull(Null = 1), Null Or True, "
                   "Null And False, IsNull(Not Null)",
                   "True|True|a|True|True|False|True"},
        ScriptCase{"LogicalOperators",
                   "Out True And False, True Or False, 6 And 3, 6 Or 3, 6 Xor 3, Not True, Not 0, True Eqv True, "
                   "False Imp False, TypeName(True And 1)",
                   "False|True|2|7|5|False|-1|True|True|Integer"},
        ScriptCase{"EmptyAndBoolean",
                   "Out CStr(True), True + True, TypeName(Empty + Empty), Empty & \"x\", Empty = 0, Empty = \"\"",
                   "True|-2|Integer|x|True|True"},
        ScriptCase{"Precedence", "Out -2 ^ 2, 2 ^ -1, 1 + 2 * 3, (1 + 2) * 3, 2 + 3 & 4, Not 1 = 2, 10 - 2 - 3",
                   "-4|0.5|7|9|54|True|5"},
        ScriptCase{"DateArithmetic",
                   "d = DateSerial(2024, 1, 31)\nOut d + 1, TypeName(d + 1), DateSerial(2024, 3, 1) - "
                   "DateSerial(2024, 2, 1), TypeName(d - d)",
                   "2/1/2024|Date|29|Double"},
        ScriptCase{"ConditionsConvert", R"(
If "True" Then Out "text true"
If 0 Then Out "never" Else Out "zero false"
If Null Then Out "never" Else Out "null false"
If "1" Then Out "numeric text")",
                   "text true|zero false|null false|numeric text"}),
    CaseName);

// Builtin cases fix rounding and packing rules. CInt and Round send halves to even: CInt(2.5) is
// 2, CInt(3.5) is 4 and Round(-2.5) is -2, whereas FormatNumber(2.5, 0) shows 3. Hex(-1) gives
// FFFF for an Integer and FFFFFFFF once CLng makes it a Long. RGB packs red + green*256 +
// blue*65536, so 255 + 128*256 + 1*65536 = 98559, and RGB(300, 0, 0) clamps red to 255. Weekday
// counts from Sunday = 1 by default, so Thursday 2/29/2024 is 5, and it is 4 when vbMonday starts
// the week. InStr with an empty search text returns 1.
INSTANTIATE_TEST_SUITE_P(
    Builtins, Scripts,
    ::testing::Values(
        ScriptCase{"StringSlicing", "s = \"Hello, World\"\nOut Len(s), Left(s, 5), Right(s, 5), Mid(s, 8), Mid(s, 8, 3)",
                   "12|Hello|World|World|Wor"},
        ScriptCase{"StringSearch",
                   "s = \"Hello, World\"\nOut InStr(s, \"o\"), InStr(6, s, \"o\"), InStr(1, s, \"WORLD\", "
                   "vbTextCompare), InStr(s, \"zz\"), InStrRev(s, \"o\"), InStrRev(s, \"o\", 8), InStr(s, \"\")",
                   "5|9|8|0|9|5|1"},
        ScriptCase{"StringCaseAndTrim",
                   "Out LCase(\"Hello\"), UCase(\"abc\"), \"[\" & Trim(\"  a b  \") & \"]\", \"[\" & LTrim(\"  a \") & "
                   "\"]\", \"[\" & RTrim(\" a  \") & \"]\"",
                   "hello|ABC|[a b]|[a ]|[ a]"},
        ScriptCase{"Replace",
                   "Out Replace(\"a.b.c\", \".\", \"-\"), Replace(\"aXbxc\", \"x\", \"_\", 1, -1, vbTextCompare), "
                   "Replace(\"abcabc\", \"b\", \"\", 3), Replace(\"aaa\", \"a\", \"b\", 1, 2)",
                   "a-b-c|a_b_c|cac|bba"},
        ScriptCase{"CaseOfEveryLetter", R"(
Out UCase("büro"), LCase("BÜRO"), UCase("straße"), UCase("όλα"), LCase("ΣΟΦΊΑ"), UCase("Москва"), UCase("𐐨"))",
                   "BÜRO|büro|STRAßE|ΌΛΑ|σοφία|МОСКВА|𐐀"},
        ScriptCase{"TextCompareFoldsEveryLetter", R"(
Out StrComp("BÜRO", "büro", vbTextCompare), StrComp("BÜRO", "büro"), StrComp("ΟΔΟΣ", "οδος", 1)
Out StrComp("Ärger", "ärgern", vbTextCompare), StrComp("Ёж", "ЁЖ", vbTextCompare)
Out InStr(1, "Grüße aus MÜNCHEN", "münchen", vbTextCompare), InStr("Grüße aus MÜNCHEN", "münchen")
Out InStrRev("ЖУК жук", "Жук", -1, vbTextCompare), InStrRev("ЖУК жук", "ЖУК", 3, vbTextCompare)
Out Replace("Büro, BÜRO, büro", "büro", "X", 1, -1, vbTextCompare), Replace("Büro, BÜRO", "büro", "X")
Out Join(Filter(Array("Ölfeld", "Acker", "ÖLMÜHLE"), "öl", True, vbTextCompare), ",")
Out Join(Filter(Array("Ölfeld", "Acker", "ÖLMÜHLE"), "öl", False, vbTextCompare), ",")
Out Join(Split("aÖböc", "ö", -1, vbTextCompare), ","))",
                   "0|-1|0|-1|0|11|0|5|1|X, X, X|Büro, BÜRO|Ölfeld,ÖLMÜHLE|Acker|a,b,c"},
        ScriptCase{"TextCompareWhereFoldingChangesByteLengths", R"(
Out Replace("ȺbȺb", "B", "-", 1, -1, vbTextCompare), Join(Split("ȺaȺAȺ", "a", -1, vbTextCompare), ",")
Out Replace("1K2k3", "k", "_", 1, -1, vbTextCompare), InStr(1, "ȺȺb", "B", vbTextCompare)
Out Replace("ıȺxȺ", "X", "-", 2, -1, vbTextCompare), InStrRev("ȺbȺb", "B", -1, vbTextCompare))",
                   "Ⱥ-Ⱥ-|Ⱥ,Ⱥ,Ⱥ|1_2_3|3|Ⱥ-Ⱥ|4"},
        ScriptCase{"CaseLeavesStrayBytesAsTheyAre",
                   "s = \"a\xE9" "b\xC3\"\n"
                   "Out UCase(s) = \"A\xE9" "B\xC3\", LCase(UCase(s)) = s, Len(UCase(s)), "
                   "StrComp(\"\xE9\", \"\xC9\", vbTextCompare), "
                   "Replace(\"x\xE9X\", \"x\", \"y\", 1, -1, vbTextCompare) = \"y\xE9y\", "
                   "InStr(1, s, \"B\", vbTextCompare), "
                   "Join(Split(\"\xE9" "a\xE9" "A\", \"A\", -1, 1), \",\") = \"\xE9,\xE9,\"",
                   "True|True|4|1|True|3|True"},
        ScriptCase{"StringBuilding",
                   "Out \"[\" & Space(3) & \"]\", String(3, \"xy\"), String(2, 65), StrReverse(\"abc\"), "
                   "StrComp(\"a\", \"B\"), StrComp(\"a\", \"A\", 1), StrComp(\"a\", \"b\")",
                   "[   ]|xxx|AA|cba|1|0|-1"},
        ScriptCase{"CharacterCodes",
                   "Out Asc(\"A\"), Chr(66), ChrW(8364), AscW(ChrW(8364)), Hex(255), Hex(-1), Hex(CLng(-1)), Oct(8), "
                   "Len(\"h\" & ChrW(233) & \"llo\"), Mid(\"h\" & ChrW(233) & \"llo\", 3, 1)",
                   "65|B|\xE2\x82\xAC|8364|FF|FFFF|FFFFFFFF|10|5|l"},
        ScriptCase{"Conversions",
                   "Out CInt(2.5), CInt(3.5), CLng(\"12\"), CDbl(\"1.5\"), CBool(\"true\"), CBool(0), CStr(12.5), "
                   "CByte(255), CLng(\"&H10\")",
                   "2|4|12|1.5|True|False|12.5|255|16"},
        ScriptCase{"ConversionTypes",
                   "Out TypeName(CInt(1)), TypeName(CLng(1)), TypeName(CSng(1)), TypeName(CDbl(1)), "
                   "TypeName(CStr(1)), TypeName(CBool(1)), TypeName(CByte(1)), TypeName(CDate(\"2024-01-01\"))",
                   "Integer|Long|Single|Double|String|Boolean|Byte|Date"},
        ScriptCase{"Tests",
                   "Out IsNumeric(\"12.5\"), IsNumeric(\"abc\"), IsNumeric(\"\"), IsDate(\"2024-02-30\"), "
                   "IsDate(\"2024-02-29\"), IsEmpty(Empty), IsNull(Null), IsArray(Array()), IsObject(Nothing), "
                   "IsNumeric(Empty)",
                   "True|False|False|False|True|True|True|True|True|True"},
        ScriptCase{"TypeNames",
                   "Out VarType(1), VarType(\"s\"), VarType(Array()), VarType(Null), TypeName(Nothing), "
                   "TypeName(Array(1)), VarType(70000), TypeName(Empty)",
                   "2|8|8204|1|Nothing|Variant()|3|Empty"},
        ScriptCase{"Math",
                   "Out Abs(-3), Sgn(-2.5), Int(-2.5), Fix(-2.5), Round(2.5), Round(3.14159, 2), Sqr(16), Exp(0), "
                   "Log(1), Round(-2.5), Abs(Null) = Null",
                   "3|-1|-3|-2|2|3.14|4|1|0|-2|Null"},
        ScriptCase{"RandomNumbers",
                   "Randomize 1\nr = Rnd\nOut r >= 0 And r < 1, TypeName(r), Rnd(0) = r\nx = Rnd(-3) : y = Rnd(-3)\n"
                   "Out x = y",
                   "True|Single|True|True"},
        ScriptCase{"DateParts",
                   "d = DateSerial(2024, 2, 29) + TimeSerial(13, 5, 9)\nOut Year(d), Month(d), Day(d), Hour(d), "
                   "Minute(d), Second(d), Weekday(d), WeekdayName(Weekday(d)), MonthName(2, True), "
                   "Weekday(d, vbMonday)",
                   "2024|2|29|13|5|9|5|Thursday|Feb|4"},
        ScriptCase{"DateTexts",
                   "d = #2/29/2024 1:05:09 PM#\nOut CStr(d), FormatDateTime(d, vbShortDate), FormatDateTime(d, "
                   "vbLongDate), FormatDateTime(d, vbLongTime), FormatDateTime(d, vbShortTime), CDate(0), "
                   "CDate(1.5)",
                   "2/29/2024 1:05:09 PM|2/29/2024|Thursday, February 29, 2024|1:05:09 PM|13:05|12:00:00 "
                   "AM|12/31/1899 12:00:00 PM"},
        ScriptCase{"DateAdd",
                   "Out DateAdd(\"m\", 1, #1/31/2024#), DateAdd(\"yyyy\", 1, #2/29/2024#), DateAdd(\"d\", -1, "
                   "#3/1/2024#), DateAdd(\"h\", 25, #1/1/2024#), DateAdd(\"n\", -1, #1/1/2024#), DateAdd(\"q\", 1, "
                   "#11/30/2023#)",
                   "2/29/2024|2/28/2025|2/29/2024|1/2/2024 1:00:00 AM|12/31/2023 11:59:00 PM|2/29/2024"},
        ScriptCase{"DateDiffAndDatePart",
                   "Out DateDiff(\"d\", #1/1/2024#, #3/1/2024#), DateDiff(\"m\", #1/31/2024#, #2/1/2024#), "
                   "DateDiff(\"yyyy\", #12/31/2023#, #1/1/2024#), DateDiff(\"n\", #1/1/2024 10:00#, #1/1/2024 "
                   "11:30#), DateDiff(\"s\", #1/1/2024#, #1/2/2024#), DatePart(\"q\", #5/1/2024#), DatePart(\"y\", "
                   "#2/1/2024#), DateDiff(\"ww\", #1/6/2024#, #1/7/2024#)",
                   "60|1|1|90|86400|2|32|1"},
        ScriptCase{"DateReading",
                   "Out CDate(\"January 31, 2024\"), CDate(\"2024-01-31 10:30\"), TimeValue(\"10:30 PM\"), "
                   "DateValue(\"1/31/2024 10:30\"), CDate(\"31 Jan 2024\"), IsDate(\"tomorrow\")",
                   "1/31/2024|1/31/2024 10:30:00 AM|10:30:00 PM|1/31/2024|1/31/2024|False"},
        ScriptCase{"Clock", "Out IsDate(Now), Now >= Date, Timer >= 0, TypeName(Time), Date = Int(Now)",
                   "True|True|True|Date|True"},
        ScriptCase{"Split",
                   "a = Split(\"a,b,,c\", \",\")\nOut UBound(a), a(3), Join(a, \"-\"), LBound(a), UBound(Split(\"\")), "
                   "UBound(Split(\"a b c\", \" \", 2)), Split(\"a b c\", \" \", 2)(1), Split(\"aXbxc\", \"x\", -1, "
                   "1)(2)",
                   "3|c|a-b--c|0|-1|1|b c|c"},
        ScriptCase{"JoinAndFilter",
                   "Out Join(Filter(Array(\"apple\", \"banana\", \"cherry\"), \"an\")), Join(Filter(Array(\"apple\", "
                   "\"banana\"), \"AN\", False, vbTextCompare)), UBound(Array()), Join(Array(1, 2, 3)), "
                   "Array(1, \"x\")(1)",
                   "banana|apple|-1|1 2 3|x"},
        ScriptCase{"NumberFormats",
                   "Out FormatNumber(1234.567), FormatNumber(0.5, 1, 0), FormatNumber(-3, 0, , -1), "
                   "FormatNumber(1234.5, 2, , , 0), FormatNumber(2.5, 0), FormatNumber(-0.001), "
                   "FormatCurrency(-1234.5), FormatCurrency(1e6, 0), FormatPercent(0.256), FormatPercent(1, 0)",
                   "1,234.57|.5|(3)|1234.50|3|0.00|($1,234.50)|$1,000,000|25.60%|100%"},
        ScriptCase{"EscapeAndUnescape",
                   "s = \"a b&/\" & ChrW(233) & ChrW(8364)\nOut Escape(s), Unescape(Escape(s)) = s, "
                   "Unescape(\"%uD83D%uDE00|%zz|%4\") = \"\xF0\x9F\x98\x80|%zz|%4\", Escape(\"\xF0\x9F\x98\x80\")",
                   "a%20b%26/%E9%u20AC|True|True|%uD83D%uDE00"},
        ScriptCase{"HostAndEngine",
                   "Out RGB(255, 128, 1), RGB(300, 0, 0), ScriptEngine, ScriptEngineMajorVersion >= 5, GetLocale, "
                   "SetLocale(\"en-us\"), InputBox(\"Your name?\") = \"\"",
                   "98559|255|VBScript|True|1033|1033|True"},
        ScriptCase{"Constants",
                   "Out Len(vbCrLf), Asc(vbTab), vbTextCompare, vbObjectError, vbSunday, vbString, Len(vbNullString)",
                   "2|9|1|-2147221504|1|8|0"}),
    CaseName);

// Positions and lengths count UTF-16 code units as the language's strings do: a character above
// U+FFFF ("😀", "𐐨") is two units, and half of one is U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Utf16Units, Scripts,
    ::testing::Values(
        ScriptCase{"Lengths", R"(Out Len("😀"), Len("a😀b"), Len("가"), Len("가😀"), Len("𐐨" & vbCrLf))", "2|4|1|3|4"},
        ScriptCase{"SlicesCutBetweenOrInsidePairs", R"(
s = "a😀b"
Out Left(s, 3), Left(s, 2), Left(s, 1), Right(s, 3), Right(s, 2), Right(s, 9)
Out Mid(s, 2, 2), Mid(s, 3), Mid(s, 4), "[" & Mid(s, 5) & "]", Mid(s, 3, 1), Mid("😀😀", 2, 2)
Out "[" & Mid(s, 3, 0) & "]")",
                   "a😀|a\uFFFD|a|😀b|\uFFFDb|a😀b|😀|\uFFFDb|b|[]|\uFFFD|\uFFFD\uFFFD|[]"},
        ScriptCase{"SearchPositions", R"(
s = "😀a😀"
Out InStr(s, "a"), InStr(2, s, "😀"), InStr(2, "😀a", "a"), InStr(5, s, ""), InStr(6, s, ""), InStr(4, s, "a")
Out InStrRev(s, "😀"), InStrRev(s, "a"), InStrRev(s, "😀", 4), InStrRev(s, "😀", 5), InStrRev(s, "a", 2)
Out InStrRev(s, "", 5)
Out InStr(1, "𐐨aB", "b", vbTextCompare), InStrRev("𐐀x𐐨X", "𐐀", -1, vbTextCompare), InStr(1, "😀𐐨", "𐐀", 1))",
                   "3|4|3|5|0|0|4|3|1|4|0|5|4|4|3"},
        ScriptCase{"WideCharacterCodes", R"(
Out AscW("가"), AscW("😀"), AscW("A"), TypeName(AscW("가")), AscW(ChrW(65535)), AscW(ChrW(-1))
Out ChrW(-21504) = "가", ChrW(44032) = "가", ChrW(&HD83D) = ChrW(&HFFFD), Len(ChrW(&HDE00)))",
                   "-21504|-10179|65|Integer|-1|-1|True|True|True|1"},
        ScriptCase{"CodePageCharacterCodes", R"(
Out Asc("€"), Chr(128), Chr(150), Asc("’"), Asc("é"), Chr(233), Asc("가"), Asc("😀"), Chr(129) = ChrW(129)
ok = True
For n = 0 To 255
  If Asc(Chr(n)) <> n Then ok = False
Next
Out ok, String(2, 128), String(2, 384), TypeName(Asc("가")))",
                   "128|€|–|146|233|é|63|63|True|True|€€|€€|Integer"},
        ScriptCase{"ReplaceStartsAtAUnit", R"(
s = "😀a😀a"
Out Replace(s, "a", "-", 3), Replace(s, "a", "-", 2), Replace(s, "a", "-", 4, 1), Replace(s, "😀", "x", 1, 1)
Out Len(String(3, "😀")), String(2, "😀") = ChrW(&HFFFD) & ChrW(&HFFFD), StrReverse("a😀b"), Len(StrReverse("a😀")))",
                   "-😀-|\uFFFD-😀-|😀-|xa😀a|3|True|b😀a|3"},
        ScriptCase{"BinaryOrderIsUnitOrder", R"(
Out StrComp("～", "😀"), StrComp("😀", ChrW(&HE000)), "😀" < ChrW(&HE000), "😀" > ChrW(&HD7FF), StrComp("😀", "😁")
Out StrComp("Ａ", "😀", vbTextCompare), StrComp("😀", "😀"), "a" < "B", "x😀" < "x", "😀" = "😀")",
                   "1|-1|True|True|-1|1|0|False|False|True"}),
    CaseName);

// Error cases read Err after each failure under On Error Resume Next. An error inside a called
// procedure abandons the rest of that procedure and resumes after the call. A failing If condition
// takes the Then branch, and Exit Function clears Err. vbObjectError + 1 is -2147221504 + 1 =
// -2147221503. In ArraysNestOnlySoDeep every route ends in error 28. Deepen stops at j = 64, and
// DeepenWithin, which starts one level down inside Array(0), stops at j = 63. Both therefore fail
// at the step that would make the held value 64 arrays deep. RuntimeErrorNumbers pairs each
// failing statement with its expected number through Check, which clears Err.
INSTANTIATE_TEST_SUITE_P(
    ErrorHandling, Scripts,
    ::testing::Values(
        ScriptCase{"ResumeNextSetsErr", R"(
On Error Resume Next
x = 1 / 0
Out Err.Number, Err.Description, Err.Source
Err.Clear
Out Err.Number
Err.Raise vbObjectError + 1, "MySource", "My failure"
Out Err.Number, Err.Source, Err.Description
Err.Raise 13
Out Err.Number, Err.Description
Err.Raise 9999
Out Err.Description
On Error GoTo 0
Out Err.Number)",
                   "11|Division by zero|VBScript runtime error|0|-2147221503|MySource|My failure|13|Type "
                   "mismatch|Unknown runtime error|0"},
        ScriptCase{"ErrorLeavesTheFailingProcedure", R"(
Sub Fails
  Out "before"
  x = CInt("abc")
  Out "never"
End Sub
On Error Resume Next
Fails
Out "after " & Err.Number)",
                   "before|after 13"},
        ScriptCase{"ProcedureHandlesItsOwnError", R"(
Function Safe()
  On Error Resume Next
  Safe = 1 / 0
  Safe = "recovered " & Err.Number
End Function
Out Safe())",
                   "recovered 11"},
        ScriptCase{"ExitFunctionClearsErr", R"(
Function Quits()
  On Error Resume Next
  Err.Raise 5
  Exit Function
End Function
On Error Resume Next
Quits
Out Err.Number)",
                   "0"},
        ScriptCase{"FailingConditionEntersTheBranch", R"(
On Error Resume Next
If 1 / 0 = 1 Then Out "entered" Else Out "else"
Out Err.Number
If Err Then Out "err is " & Err)",
                   "entered|11|err is 11"},
        ScriptCase{"ArraysNestOnlySoDeep", R"(
On Error Resume Next
a = Array(0)
For i = 1 To 1000 : a = Array(a) : Next
Out Err.Number
Err.Clear
Dim b(0)
For i = 1 To 1000 : b(0) = b : Next
Out Err.Number, UBound(a), IsArray(b(0))
Err.Clear
Sub Deepen(ByRef e)
  For j = 1 To 1000 : e = Array(e) : Next
End Sub
Sub DeepenWithin(ByRef e)
  e = Array(0)
  For j = 1 To 1000 : e(0) = Array(e(0)) : Next
End Sub
Dim c(0, 0), d(0), j
Deepen c(0, 0)
Out Err.Number, j, IsArray(c(0, 0))
Err.Clear
DeepenWithin d(0)
Out Err.Number, j, IsArray(d(0)(0)))",
                   "28|28|0|True|28|64|True|28|63|True"},
        ScriptCase{"RuntimeErrorNumbers", R"(
On Error Resume Next
Dim fixed(2)
Sub Check(label)
  Out label & " " & Err.Number
  Err.Clear
End Sub
x = fixed(5) : Check "subscript"
x = CInt(40000) : Check "overflow"
x = "a" * 2 : Check "mismatch"
x = 5 Mod 0 : Check "division"
ReDim fixed(5) : Check "fixed"
x = Nothing.Name : Check "required"
Set x = 5 : Check "set"
Set f = CreateObject("Scripting.FileSystemObject")
f.NoSuchThing : Check "member"
x = Left("abc") : Check "arguments"
Set y = CreateObject("No.Such") : Check "create"
x = Sqr(-1) : Check "argument"
x = Mid("abc", 0) : Check "start"
Nonexistent 1 : Check "undefined sub"
x = CLng(Null) : Check "null"
For Each z In 5 : Next : Check "collection"
vbCrLf = 1 : Check "constant"
x = String(70000000, "a") : Check "string space")",
                   "subscript 9|overflow 6|mismatch 13|division 11|fixed 10|required 424|set 424|member "
                   "438|arguments 450|create 429|argument 5|start 5|undefined sub 13|null 94|collection "
                   "451|constant 501|string space 14"}),
    CaseName);

}  // namespace
}  // namespace velmora::script::testing
