// Code made while the script runs: Execute, ExecuteGlobal, Eval and GetRef, and where their
// names live.
#include <gtest/gtest.h>

#include "platform/script/errors.h"
#include "platform/script/tests/script_fixture.h"

namespace velmora::script::testing {
namespace {

// Execute runs in the scope of the procedure that calls it, so in P it prints and changes the
// local x, and its y stays local: IsEmpty(y) is True outside. ExecuteGlobal sees the global x and
// leaves z global. Eval reads "a = 1" as a comparison where Execute assigns, so after Execute "a =
// 2", a * 10 + Len("xy") gives 22. A syntax error in executed text keeps its compilation number
// and source, yet On Error Resume Next catches it like a runtime error of that statement. GetRef
// on an unknown name raises 5.
INSTANTIATE_TEST_SUITE_P(
    DynamicCode, Scripts,
    ::testing::Values(
        ScriptCase{"ExecuteDefinesAProcedure", R"vbs(
name = "Report"
Execute "Function " & name & "(x) : " & name & " = ""event: "" & x : End Function"
Out Report("started"), Eval("Report(1 + 1)"))vbs",
                   "event: started|event: 2"},
        ScriptCase{"ExecuteRunsInTheProceduresScope", R"vbs(
Dim x
x = "global"
Sub P
  Dim x
  x = "local"
  Execute "Out x : x = ""changed here"" : y = 5"
  Out x, y
  ExecuteGlobal "Out x : z = 7"
End Sub
P
Out x, IsEmpty(y), z)vbs",
                   "local|changed here|5|global|global|True|7"},
        ScriptCase{"EvalComparesWhereExecuteAssigns", R"vbs(
a = 1
Out Eval("a = 1"), Eval("a = 2")
Execute "a = 2"
Out a, Eval("a * 10 + Len(""xy"")"))vbs",
                   "True|False|2|22"},
        ScriptCase{"ExecuteGlobalDefinesAClassAndReplacesProcedures", R"vbs(
Sub Hello
  Out "old"
End Sub
ExecuteGlobal "Class Line : Public Text : End Class"
ExecuteGlobal "Sub Hello : Out ""new"" : End Sub"
Set l = New Line
l.Text = "made at run time"
Out l.Text
Hello)vbs",
                   "made at run time|new"},
        ScriptCase{"ExecutedCodeSeesMeAndWith", R"vbs(
Class Item
  Public Name
  Sub Rename(n)
    Execute "Me.Name = n"
  End Sub
End Class
Set i = New Item
i.Rename "renamed"
With i
  Execute "Out .Name"
End With)vbs",
                   "renamed"},
        ScriptCase{"SyntaxErrorsAreRuntimeErrorsOfTheStatement", R"vbs(
On Error Resume Next
Execute "If x Then"
Out Err.Number, Err.Description, Err.Source
Err.Clear
x = Eval("1 +")
Out Err.Number
Err.Clear
x = Eval("1 2")
Out Err.Number
Err.Clear
Execute "y = 1 / 0"
Out Err.Number)vbs",
                   "1014|Expected 'End'|VBScript compilation error|1023|1025|11"},
        ScriptCase{"GetRefCallsTheProcedure", R"vbs(
Function Upper(s)
  Upper = UCase(s)
End Function
Sub Notify(text)
  Out "notify " & text
End Sub
Sub EachHost(hosts, callback)
  For Each h In hosts
    callback h
  Next
End Sub
Set f = GetRef("Upper")
Out f("abc"), TypeName(f), IsObject(f)
EachHost Array("alpha", "beta"), GetRef("Notify")
Set g = f
Out g("x") & f("y")
On Error Resume Next
Set h = GetRef("NoSuchProcedure")
Out Err.Number)vbs",
                   "ABC|Object|True|notify alpha|notify beta|XY|5"}),
    CaseName);

}  // namespace
}  // namespace velmora::script::testing
