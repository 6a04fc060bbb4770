// Scripting.Dictionary: every member, both compare modes, the keys it adds by itself, and For
// Each over its keys.
#include <gtest/gtest.h>

#include "platform/script/tests/script_fixture.h"

namespace velmora::script::testing {
namespace {

// Keys and Items keep insertion order, and a key counts once by value: 1, CLng(1) and CDbl(1) are
// one key, while "1" and Empty are others, so the count ends at 4. Reading or assigning d(k) for a
// missing k adds it with an Empty item, which is how counts(h) = counts(h) + 1 starts each host at
// 1; web1 ends at 3. Text compare folds Greek and Cyrillic case but keeps ü apart from u. Changing
// CompareMode once items exist raises 5, and an array as key raises 13.
INSTANTIATE_TEST_SUITE_P(
    Dictionary, Scripts,
    ::testing::Values(
        ScriptCase{"AddItemsKeysAndCount", R"(
Set d = CreateObject("Scripting.Dictionary")
d.Add "b", 2
d.Add "a", 1
d.Add 3, "three"
Out d.Count, d("a"), d.Item("b"), d(3), Join(d.Keys, ","), Join(d.Items, ","))",
                   "3|1|2|three|b,a,3|2,1,three"},
        ScriptCase{"ItemAddsMissingKeysOnReadAndOnAssignment", R"(
Set d = CreateObject("Scripting.Dictionary")
x = d("read")
d("written") = "w"
d.Item("written") = d.Item("written") & "!"
Out d.Count, IsEmpty(x), d.Exists("read"), d("written"))",
                   "2|True|True|w!"},
        ScriptCase{"ExistsRemoveAndRemoveAll", R"(
Set d = CreateObject("Scripting.Dictionary")
d.Add "x", 1 : d.Add "y", 2 : d.Add "z", 3
d.Remove "y"
Out d.Exists("y"), d.Count, Join(d.Keys, ",")
d.RemoveAll
Out d.Count, UBound(d.Keys)
On Error Resume Next
d.Remove "nothing"
Out Err.Number, Err.Description)",
                   "False|2|x,z|0|-1|32811|Element not found"},
        ScriptCase{"KeysAreUniqueByValue", R"(
Set d = CreateObject("Scripting.Dictionary")
d.Add 1, "int"
On Error Resume Next
d.Add CLng(1), "long"
Out Err.Number, Err.Description
Err.Clear
d.Add "1", "text"
d.Add 1.5, "double"
d.Add Empty, "empty"
Out Err.Number, d.Count, d(1), d("1"), d(CDbl(1)), d(Empty))",
                   "457|This key is already associated with an element of this collection|0|4|int|text|int|empty"},
        ScriptCase{"CompareModeText", R"(
Set d = CreateObject("Scripting.Dictionary")
d.CompareMode = vbTextCompare
d.Add "Host", "first"
Out d.Exists("HOST"), d("host"), d.CompareMode
On Error Resume Next
d.Add "HOST", "second"
Out Err.Number
Err.Clear
d.CompareMode = vbBinaryCompare
Out Err.Number, d.CompareMode
Set b = CreateObject("Scripting.Dictionary")
b.Add "Host", 1
Out b.Exists("HOST"), b.CompareMode)",
                   "True|first|1|457|5|1|False|0"},
        ScriptCase{"CompareModeTextFoldsEveryLetter", R"(
Set d = CreateObject("Scripting.Dictionary")
d.CompareMode = vbTextCompare
d.Add "Büro", 1 : d.Add "ΣΟΦΊΑ", 2 : d.Add "Москва", 3
Out d.Exists("BÜRO"), d("σοφία"), d("МОСКВА"), d.Exists("buro")
On Error Resume Next
d.Add "BÜRO", 4
Out Err.Number, d.Count, Join(d.Keys, ","))",
                   "True|2|3|False|457|3|Büro,ΣΟΦΊΑ,Москва"},
        ScriptCase{"KeyRenames", R"(
Set d = CreateObject("Scripting.Dictionary")
d.Add "old", "value" : d.Add "other", 2
d.Key("old") = "new"
Out d.Exists("old"), d("new"), Join(d.Keys, ",")
On Error Resume Next
d.Key("new") = "other"
Out Err.Number
Err.Clear
d.Key("missing") = "x"
Out Err.Number)",
                   "False|value|new,other|457|32811"},
        ScriptCase{"ObjectsAsItemsAndKeys", R"(
Set d = CreateObject("Scripting.Dictionary")
Set inner = CreateObject("Scripting.Dictionary")
Set d("inner") = inner
d("inner").Add "deep", "found"
Out d("inner")("deep"), d.Item("inner").Count
d.Add inner, "keyed by object"
Out d(inner)
On Error Resume Next
d.Add Array(1), "x"
Out Err.Number)",
                   "found|1|keyed by object|13"},
        ScriptCase{"ForEachWalksTheKeys", R"(
Set counts = CreateObject("Scripting.Dictionary")
For Each h In Array("web1", "db1", "web1", "web2", "web1")
  counts(h) = counts(h) + 1
Next
For Each k In counts
  Out k & "=" & counts(k)
Next)",
                   "web1=3|db1=1|web2=1"}),
    CaseName);

}  // namespace
}  // namespace velmora::script::testing
