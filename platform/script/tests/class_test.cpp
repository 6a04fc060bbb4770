// Classes: fields, methods and properties, Me, default members, Class_Initialize and
// Class_Terminate with the moment each runs, and With blocks.
#include <gtest/gtest.h>

#include "platform/script/tests/script_fixture.h"

namespace velmora::script::testing {
namespace {

// Each case runs its script and compares everything Out wrote, values joined by "|", with the
// expected text. Worked numbers: Class_Initialize sets 10, Add 5 gives 15 and Twice 30, and the
// Property Let clamps -3 to 0. m.Double (x) passes a copy, so x goes 4, 8, 16 and the third
// doubling is lost. In InitializeAndTerminateOrder, "init" for the second New comes before "term
// old": the old object is released only when the new one is assigned. Assigning without Set to a
// property that has only Property Set raises 450.
INSTANTIATE_TEST_SUITE_P(
    Classes, Scripts,
    ::testing::Values(
        ScriptCase{"FieldsMethodsAndProperties", R"(
Class Counter
  Public Name
  Private m_count
  Private Sub Class_Initialize
    m_count = 10
  End Sub
  Public Sub Add(n)
    m_count = m_count + n
  End Sub
  Public Function Twice()
    Twice = m_count * 2
  End Function
  Public Property Get Count
    Count = m_count
  End Property
  Public Property Let Count(value)
    If value < 0 Then value = 0
    m_count = value
  End Property
End Class
Set c = New Counter
c.Name = "hits"
c.Add 5
Out c.Name, c.Count, c.Twice()
c.Count = -3
Out c.Count, TypeName(c), IsObject(c), VarType(c))",
                   "hits|15|30|0|Counter|True|9"},
        ScriptCase{"InstancesKeepTheirOwnFields", R"(
Class Box
  Dim content
End Class
Set a = New Box : Set b = New Box
a.content = "a" : b.content = "b"
Set c = a
c.content = "changed"
Out a.content, b.content, a Is c, a Is b)",
                   "changed|b|True|False"},
        ScriptCase{"PropertiesWithArgumentsAndSet", R"(
Class Table
  Private cells(3)
  Private m_owner
  Public Property Get Cell(i)
    Cell = cells(i)
  End Property
  Public Property Let Cell(i, v)
    cells(i) = v
  End Property
  Public Property Get Owner
    Set Owner = m_owner
  End Property
  Public Property Set Owner(o)
    Set m_owner = o
  End Property
  Public Property Get All
    All = cells
  End Property
End Class
Set t = New Table
t.Cell(2) = "two"
Set t.Owner = New Table
Out t.Cell(2), IsEmpty(t.Cell(1)), TypeName(t.Owner), t.All(2), UBound(t.All)
On Error Resume Next
t.Owner = 5
Out Err.Number)",
                   "two|True|Table|two|3|450"},
        ScriptCase{"MeAndUnqualifiedMembers", R"(
Class Node
  Public Value, NextNode
  Public Function Chain(v)
    Dim n
    Set n = New Node
    n.Value = v
    Set NextNode = n
    Set Chain = Me
  End Function
  Public Function Describe()
    Describe = Value
    If IsObject(NextNode) Then Describe = Describe & ">" & NextNode.Describe()
  End Function
  Public Sub Rename(v)
    Me.Value = v
    Me.Check
  End Sub
  Sub Check
    Out "renamed to " & Value
  End Sub
End Class
Set head = New Node
head.Value = "a"
Out head.Chain("b").Describe(), head.Describe()
head.Rename "z")",
                   "a>b|a>b|renamed to z"},
        ScriptCase{"MembersComeBeforeGlobals", R"(
Dim label
label = "global"
Function Shout()
  Shout = "global function"
End Function
Class Thing
  Public label
  Private Sub Class_Initialize
    label = "member"
  End Sub
  Function Shout()
    Shout = "member function"
  End Function
  Function Both()
    Both = label & "/" & Shout()
  End Function
End Class
Set t = New Thing
Out t.Both(), label, Shout())",
                   "member/member function|global|global function"},
        ScriptCase{"ByRefReachesTheCallersVariable", R"(
Class Math2
  Sub Double(ByRef n)
    n = n * 2
  End Sub
End Class
Set m = New Math2
x = 4
m.Double x
Call m.Double(x)
m.Double (x)
Out x)",
                   "16"},
        ScriptCase{"ByRefElementOfAFieldIsTheElement", R"(
Class Tally
  Public counts
  Sub Class_Initialize
    counts = Array(0, 0)
  End Sub
  Function Shown
    Shown = Join(counts, ",")
  End Function
  Sub Tick
    Incr counts(1), Me
  End Sub
End Class
Sub Incr(ByRef c, t)
  c = c + 1
  Out t.Shown
  On Error Resume Next
  t.counts = Array(9)
  Out Err.Number, t.Shown
End Sub
Set t = New Tally
t.Tick
t.counts = Array(5)
Out t.Shown)",
                   "0,1|10|0,1|5"},
        ScriptCase{"DefaultMembers", R"(
Class Greeting
  Private m_name
  Public Default Property Get Text
    Text = "Hello, " & m_name
  End Property
  Public Property Let Name(v)
    m_name = v
  End Property
End Class
Class List
  Private items(2)
  Public Default Function Item(i)
    Item = items(i)
  End Function
  Public Sub SetItem(i, v)
    items(i) = v
  End Sub
End Class
Set g = New Greeting
g.Name = "admin"
text = g
Out text, "[" & g & "]"
Set l = New List
l.SetItem 1, "one"
Out l(1), l.Item(1))",
                   "Hello, admin|[Hello, admin]|one|one"},
        ScriptCase{"PrivateMembersAreHiddenOutside", R"(
Class Secret
  Private hidden
  Private Sub Touch
    hidden = "touched"
  End Sub
  Public Sub Run(other)
    Touch
    other.hidden = "by a sibling"
  End Sub
  Public Function Peek()
    Peek = hidden
  End Function
End Class
Set a = New Secret : Set b = New Secret
a.Run b
Out a.Peek(), b.Peek()
On Error Resume Next
x = a.hidden
Out Err.Number, Err.Description
Err.Clear
a.Touch
Out Err.Number)",
                   "touched|by a sibling|438|Object doesn't support this property or method: 'hidden'|438"},
        ScriptCase{"InitializeAndTerminateOrder", R"(
Class Tracked
  Public Tag
  Private Sub Class_Initialize
    Out "init"
  End Sub
  Private Sub Class_Terminate
    Out "term " & Tag
  End Sub
End Class
Set a = New Tracked
a.Tag = "a"
Set b = a
Set a = Nothing
Out "still held"
Set b = Nothing
Out "released"
Sub Local
  Dim x
  Set x = New Tracked
  x.Tag = "local"
  Out "leaving"
End Sub
Local
Out "after call"
Set c = New Tracked
c.Tag = "old"
Set c = New Tracked
Out "replaced")",
                   "init|still held|term a|released|init|leaving|term local|after call|init|init|term old|replaced"},
        ScriptCase{"TerminateSeesItsFieldsAndErrorsStayInside", R"(
Class Noisy
  Public Tag
  Private Sub Class_Terminate
    Out "closing " & Tag
    x = 1 / 0
    Out "never"
  End Sub
End Class
Set n = New Noisy
n.Tag = "log"
Set n = Nothing
Out "went on", Err.Number)",
                   "closing log|went on|0"},
        ScriptCase{"ObjectsChainedWithoutLimitAreReleased", R"(
Class Link
  Public NextLink
End Class
Set head = Nothing
For i = 1 To 200000
  Set l = New Link
  Set l.NextLink = head
  Set head = l
Next
Set l = Nothing
Set head = Nothing
Set d = Nothing
For i = 1 To 100000
  Set e = CreateObject("Scripting.Dictionary")
  e.Add "next", d
  Set d = e
Next
Set e = Nothing
Set d = Nothing
Out "released")",
                   "released"},
        ScriptCase{"WithBlocks", R"(
Class Person
  Public Name, Address
End Class
Class Place
  Public City
End Class
Set p = New Person
Set p.Address = New Place
With p
  .Name = "Ada"
  With .Address
    .City = "London"
    Out .City
  End With
  Out .Name & " in " & .Address.City
End With
Set d = CreateObject("Scripting.Dictionary")
With d
  .Add "k", "v"
  .Item("k") = .Item("k") & "2"
  Call .Add("j", "w")
End With
Out d("k"), d.Count)",
                   "London|Ada in London|v2|2"},
        ScriptCase{"WithAndUnqualifiedErrors", R"(
On Error Resume Next
With 5
  Out "never"
End With
Out Err.Number
Err.Clear
Set n = Nothing
With n
End With
Out Err.Number
Err.Clear
x = .Name
Out Err.Number
Err.Clear
Set o = New NoSuchClass
Out Err.Number, Err.Description)",
                   "424|91|505|506|Class not defined: 'NoSuchClass'"}),
    CaseName);

}  // namespace
}  // namespace velmora::script::testing
