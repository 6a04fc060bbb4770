// The host contract: parse, connect, look procedures up and call them, and what reaches the site.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>

#include "platform/script/errors.h"
#include "platform/script/tests/script_fixture.h"

namespace velmora::script::testing {
namespace {

// One row of the syntax table: the error number and description the parse must report, and the
// zero-based line and column within the case's own text, before the two lines the test puts in
// front. For "x = 1 y" the column is 6, the position of y.
struct SyntaxCase {
  const char* name;
  const char* script;
  int32_t number;
  const char* description;
  uint32_t line;
  uint32_t column;
};

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

// Every case is parsed behind a valid two-line Sub, so one failed parse must report exactly one
// error with the compilation source and scode 0x800A0000 plus the number: 1012 gives 0x800A03F4.
TEST_P(SyntaxErrors, FailTheParseAndReachTheSite) {
  const SyntaxCase& c = GetParam();
  ScriptHost host;
  EXPECT_FALSE(host.engine.ParseScriptText(std::string("Sub Before\nEnd Sub\n") + c.script));
  ASSERT_EQ(host.errors.size(), 1u);
  const ScriptError& e = host.errors[0];
  EXPECT_EQ(e.number, c.number);
  EXPECT_EQ(e.description, c.description);
  EXPECT_EQ(e.source, "VBScript compilation error");
  EXPECT_EQ(e.scode, 0x800A0000u + static_cast<uint32_t>(c.number));
  EXPECT_EQ(e.line, c.line + 2);  // after the two lines put in front
  EXPECT_EQ(e.column, c.column);
  // Nothing of a text that failed is loaded.
  EXPECT_TRUE(host.engine.SetScriptState(ScriptState::Connected));
  // Before stands ahead of the faulty text in the same parse, so its absence shows that nothing is
  // kept from a parse that fails.
  EXPECT_FALSE(host.engine.GetScriptDispatch()->GetIdOfName("Before"));
}

// Test names come from the name field, so each row has to carry a name that is unique and valid as
// an identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"MissingEndIf", "Sub OnIp\n  If x Then\n    y = 1\nEnd Sub", 1012, "Expected 'If'", 3, 4},
        SyntaxCase{"MissingEndSub", "Sub OnIp\n  x = 1\n", 1014, "Expected 'End'", 2, 0},
        SyntaxCase{"WrongEnd", "Sub A\nEnd Function", 1016, "Expected 'Sub'", 1, 4},
        SyntaxCase{"MissingParenthesis", "x = (1 + 2", 1006, "Expected ')'", 0, 10},
        SyntaxCase{"UnterminatedString", "x = 1\nx = \"abc", 1033, "Unterminated string constant", 1, 4},
        SyntaxCase{"MissingExpression", "For i = 1 To\nNext", 1023, "Expected expression", 0, 12},
        SyntaxCase{"ExitOutsideLoop", "Exit For", 1039, "Invalid 'exit' statement", 0, 5},
        SyntaxCase{"ExitSubInFunction", "Function F\n  Exit Sub\nEnd Function", 1039, "Invalid 'exit' statement", 1,
                   7},
        SyntaxCase{"Redefined", "Dim a\nDim a", 1041, "Name redefined", 1, 4},
        SyntaxCase{"ProcedureRedefined", "Sub S\nEnd Sub\nSub s\nEnd Sub", 1041, "Name redefined", 2, 0},
        SyntaxCase{"TrailingTokens", "x = 1 y", 1025, "Expected end of statement", 0, 6},
        SyntaxCase{"LoopWithoutDo", "Loop", 1038, "'loop' without 'do'", 0, 0},
        SyntaxCase{"NextWithoutFor", "Next", 1055, "Unexpected 'Next'", 0, 0},
        SyntaxCase{"InvalidCharacter", "x = 5 $", 1032, "Invalid character", 0, 6},
        SyntaxCase{"ConstNeedsLiteral", "Const c = x", 1045, "Expected literal constant", 0, 10},
        SyntaxCase{"DimNeedsIntegerBounds", "Dim a(n)", 1026, "Expected integer constant", 0, 6},
        SyntaxCase{"ProcedureInsideBlock", "If x Then\nSub S\nEnd Sub\nEnd If", 1002, "Syntax error", 1, 0},
        SyntaxCase{"ContinuationCountsLines", "x = 1 + _\n  2 +\n", 1023, "Expected expression", 1, 5},
        SyntaxCase{"KeywordAsName", "Dim next", 1010, "Expected identifier", 0, 4},
        SyntaxCase{"PropertyOutsideAClass", "Property Get P\nEnd Property", 1048, "Must be defined inside a Class",
                   0, 0},
        SyntaxCase{"ClassWithoutItsEnd", "Class C\n  Dim a\nEnd Sub", 1047, "Expected 'Class'", 2, 4},
        SyntaxCase{"StatementInAClassBody", "Class C\n  x = 1\nEnd Class", 1014, "Expected 'End'", 1, 2},
        SyntaxCase{"PropertyWithoutKind", "Class C\n  Property P\n  End Property\nEnd Class", 1049,
                   "Expected Let or Set or Get in property declaration", 1, 11},
        SyntaxCase{"PrivateDefault", "Class C\n  Private Default Function F\n  End Function\nEnd Class", 1057,
                   "'Default' must go together with 'Public'", 1, 2},
        SyntaxCase{"TwoDefaults",
                   "Class C\n  Public Default Function F\n  End Function\n  Public Default Sub G\n  End Sub\n"
                   "End Class",
                   1052, "Cannot have multiple default property/method in a Class", 3, 2},
        SyntaxCase{"InitializeWithArguments", "Class C\n  Sub Class_Initialize(x)\n  End Sub\nEnd Class", 1053,
                   "Class initialize or terminate do not have arguments", 1, 2},
        SyntaxCase{"PropertyLetWithoutArgument", "Class C\n  Property Let P\n  End Property\nEnd Class", 1054,
                   "Property set or let must have at least one argument", 1, 2},
        SyntaxCase{"MemberRedefined", "Class C\n  Dim a\n  Sub A\n  End Sub\nEnd Class", 1041, "Name redefined", 2,
                   2},
        SyntaxCase{"ClassNameTaken", "Sub C\nEnd Sub\nClass C\nEnd Class", 1041, "Name redefined", 0, 0},
        SyntaxCase{"WithWithoutItsEnd", "With x\n  .a = 1\nEnd If", 1029, "Expected 'With'", 2, 4},
        SyntaxCase{"ExitPropertyInASub", "Sub S\n  Exit Property\nEnd Sub", 1039, "Invalid 'exit' statement", 1, 7}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The third argument is the starting line: with 40, the error on the text's second line, index 1,
// is reported as 41.
TEST(Engine, SyntaxErrorLinesStartAtTheStartingLine) {
  ScriptHost host;
  EXPECT_FALSE(host.engine.ParseScriptText("x = 1\nx = )", {}, 40));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].line, 41u);
}

// Each text nests 5000 levels. Even the unclosed If blocks report kOutOfStack rather than a
// missing End If, because the parser stops on its stack limit before it reaches the end of the
// text.
TEST(Engine, NestingTooDeepIsAnErrorNotACrash) {
  // Parenthesised, chained and block nesting each beyond the limit.
  const std::string parens = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  std::string chain = "x = 1";
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  std::string blocks;
  for (int i = 0; i < 5000; ++i) blocks += "If x Then\n";
  // A fresh host for each text keeps the count of errors separate.
  for (const std::string& text : {parens, chain, blocks}) {
    ScriptHost host;
    EXPECT_FALSE(host.engine.ParseScriptText(text));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].number, error::kOutOfStack);
  }
}

// Adapts a std::function to the entry signature pthread_create needs; the pointer is the body
// owned by OnStackOf.
void* RunFunction(void* function) {
  (*static_cast<std::function<void()>*>(function))();
  return nullptr;
}

// Runs `body` on a thread with a stack of the given size.
void OnStackOf(size_t bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  // Passing &body works because the join below waits for the thread before body goes out of scope.
  ASSERT_EQ(pthread_create(&thread, &attributes, RunFunction, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// On a 256 KiB thread, less than twice the 256 KiB reserve is left, so StackLimit allows a quarter
// of what remains, about 64 KiB. Endless recursion in R must then stop with kOutOfStack. The 190
// parentheses may parse or fail, but a failure must be out of stack space and never a crash.
TEST(Engine, NestingWithinTheLimitsOnASmallStackIsAnErrorNotACrash) {
  OnStackOf(size_t{256} << 10, [] {
    ScriptHost host;
    ASSERT_TRUE(host.Load("Function R(n)\n  R = R(n + 1) + 1\nEnd Function\nSub Deep\n  x = R(1)\nEnd Sub"));
    EXPECT_FALSE(host.Call("Deep"));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].number, error::kOutOfStack);
    ScriptHost parser;
    if (!parser.engine.ParseScriptText("x = " + std::string(190, '(') + "1" + std::string(190, ')'))) {
      ASSERT_EQ(parser.errors.size(), 1u);
      EXPECT_EQ(parser.errors[0].number, error::kOutOfStack);
    }
  });
}

// Parsing only loads the text, and its top-level statements run at the change to Connected.
TEST(Engine, TopLevelCodeRunsWhenConnected) {
  ScriptHost host;
  ASSERT_TRUE(host.engine.ParseScriptText("Out \"first\""));
  EXPECT_EQ(host.Output(), "");
  EXPECT_TRUE(host.engine.SetScriptState(ScriptState::Connected));
  EXPECT_EQ(host.Output(), "first");
  // Text parsed while connected runs at once; the earlier text does not run again.
  ASSERT_TRUE(host.engine.ParseScriptText("Out \"second\""));
  EXPECT_EQ(host.Output(), "first|second");
  EXPECT_EQ(host.engine.GetScriptState(), ScriptState::Connected);
}

// OnIp runs twice, so count is 2 and Total returns 20. Lookups in different letter cases must
// return the same id.
TEST(Engine, ProceduresAreFoundWithoutRegardToCaseAndReturnTheirValue) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Dim count\nSub OnIp\n  count = count + 1\nEnd Sub\nFunction Total()\n  Total = count * 10\n"
                        "End Function"));
  const auto dispatch = host.engine.GetScriptDispatch();
  ASSERT_TRUE(dispatch);
  const auto onIp = dispatch->GetIdOfName("ONIP");
  ASSERT_TRUE(onIp);
  EXPECT_EQ(dispatch->GetIdOfName("onip"), onIp);
  EXPECT_TRUE(dispatch->Invoke(*onIp));
  EXPECT_TRUE(dispatch->Invoke(*onIp));
  Value total;
  EXPECT_TRUE(host.Call("total", &total));
  EXPECT_EQ(Show(total), "20");
  EXPECT_TRUE(host.errors.empty()) << host.ErrorSummary();
}

// Only script procedures are found, not variables or built-in functions. Invoking an id that was
// never handed out fails without reporting an error to the site.
TEST(Engine, AnUndefinedNameIsNotFoundAndNoError) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub OnIp\nEnd Sub\nDim notAProcedure"));
  const auto dispatch = host.engine.GetScriptDispatch();
  EXPECT_FALSE(dispatch->GetIdOfName("OnLost"));
  EXPECT_FALSE(dispatch->GetIdOfName("notAProcedure"));
  EXPECT_FALSE(dispatch->GetIdOfName("MsgBox"));
  EXPECT_FALSE(dispatch->Invoke(1234));
  EXPECT_TRUE(host.errors.empty()) << host.ErrorSummary();
}

TEST(Engine, RuntimeErrorInAnInvokedProcedureReachesTheSite) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub OnIp\n  x = 1\n  y = CLng(\"nope\")\n  Out \"never\"\nEnd Sub", 0));
  EXPECT_FALSE(host.Call("OnIp"));
  ASSERT_EQ(host.errors.size(), 1u);
  const ScriptError& e = host.errors[0];
  EXPECT_EQ(e.number, 13);
  EXPECT_EQ(e.description, "Type mismatch");
  EXPECT_EQ(e.source, "VBScript runtime error");
  EXPECT_EQ(e.scode, 0x800A000Du);
  EXPECT_EQ(e.line, 2u);
  EXPECT_EQ(e.column, 2u);
  EXPECT_EQ(host.Output(), "");
  // The script stays loaded: the next call runs again.
  EXPECT_FALSE(host.Call("OnIp"));
  EXPECT_EQ(host.errors.size(), 2u);
}

// vbObjectError + 7 is 0x80040007. Unlike built-in errors, the scode is this number itself,
// without the 0x800A prefix.
TEST(Engine, ErrorsRaisedByTheScriptKeepTheirNumberSourceAndDescription) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub OnIp\n  Err.Raise vbObjectError + 7, \"Notifier\", \"Mail server down\"\nEnd Sub"));
  EXPECT_FALSE(host.Call("OnIp"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, static_cast<int32_t>(0x80040007u));
  EXPECT_EQ(host.errors[0].scode, 0x80040007u);
  EXPECT_EQ(host.errors[0].source, "Notifier");
  EXPECT_EQ(host.errors[0].description, "Mail server down");
  EXPECT_EQ(host.errors[0].line, 1u);
}

TEST(Engine, ErrorInTopLevelCodeFailsTheConnect) {
  ScriptHost host;
  ASSERT_TRUE(host.engine.ParseScriptText("Sub OnIp\nEnd Sub\nx = 1 / 0"));
  EXPECT_FALSE(host.engine.SetScriptState(ScriptState::Connected));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, 11);
  EXPECT_EQ(host.errors[0].line, 2u);
  // Its procedures are there all the same.
  EXPECT_TRUE(host.Call("OnIp"));
}

TEST(Engine, OptionExplicitReportsTheUndefinedName) {
  ScriptHost host;
  EXPECT_FALSE(host.Load("Option Explicit\nDim a\na = 1\nb = 2"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, 500);
  EXPECT_EQ(host.errors[0].description, "Variable is undefined: 'b'");
  EXPECT_EQ(host.errors[0].line, 3u);
}

// OnIp declares one argument and is called with none, which raises 450.
TEST(Engine, WrongNumberOfArgumentsForAnEntryPoint) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub OnIp(address)\nEnd Sub"));
  EXPECT_FALSE(host.Call("OnIp"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, 450);
}

// With a budget of 20000 steps, every endless loop ends with kAborted, even under On Error Resume
// Next and inside a method, Execute or a GetRef call. The abort is not caught like other runtime
// errors.
TEST(Engine, AnEndlessLoopEndsByTheStepBudget) {
  ScriptHost host;
  host.engine.SetStepBudget(20000);
  ASSERT_TRUE(host.Load(R"(
Sub Spin
  On Error Resume Next
  Do
    x = x + 1
  Loop
End Sub
Sub Idle
  Do : Loop
End Sub
Sub Recurse
  Recurse
End Sub
Sub Quick
  Out "quick"
End Sub
Class Spinner
  Sub Go
    Do : Loop
  End Sub
End Class
Sub InAMethod
  On Error Resume Next
  Set s = New Spinner
  s.Go
End Sub
Sub InExecutedCode
  On Error Resume Next
  Execute "Do : x = x + 1 : Loop"
End Sub
Sub ThroughAReference
  On Error Resume Next
  Set f = GetRef("Idle")
  f
End Sub)"));
  // Clearing before each call makes each procedure account for exactly one error.
  for (const char* procedure : {"Spin", "Idle", "InAMethod", "InExecutedCode", "ThroughAReference"}) {
    host.errors.clear();
    EXPECT_FALSE(host.Call(procedure)) << procedure;
    ASSERT_EQ(host.errors.size(), 1u) << procedure;
    EXPECT_EQ(host.errors[0].number, error::kAborted);
    EXPECT_EQ(host.errors[0].description, "The script was stopped: it ran past its step budget");
  }
  // Endless recursion runs out of stack space first; it is an error, not a crash.
  host.errors.clear();
  EXPECT_FALSE(host.Call("Recurse"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, error::kOutOfStack);
  // Each run has its own budget.
  EXPECT_TRUE(host.Call("Quick"));
  EXPECT_EQ(host.Output(), "quick");
}

// The budget also covers top-level code, so an endless While at the top fails the Load itself.
TEST(Engine, TopLevelLoopEndsByTheStepBudget) {
  ScriptHost host;
  host.engine.SetStepBudget(1000);
  EXPECT_FALSE(host.Load("While True\nWend"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, error::kAborted);
}

// The item is added as global-members and source. In the script its name is an object that is
// Nothing, and the host is asked for each item's object once, two requests in all.
TEST(Engine, NamedItemObjectIsAskedForOnceAndMembersAreGlobal) {
  ScriptHost host;
  ASSERT_TRUE(host.engine.AddNamedItem("OW_NOTIF_VBSCRIPT_01", kItemIsVisible | kItemIsSource | kItemGlobalMembers));
  ASSERT_TRUE(host.Load("Out \"a\"\nTest.Out \"b\"\nSub OnIp\n  Out IsObject(OW_NOTIF_VBSCRIPT_01), "
                        "OW_NOTIF_VBSCRIPT_01 Is Nothing\nEnd Sub"));
  EXPECT_TRUE(host.Call("OnIp"));
  EXPECT_EQ(host.Output(), "a|b|True|True");
  EXPECT_EQ(host.itemRequests, 2);  // once per item
  EXPECT_TRUE(host.engine.GetScriptDispatch("ow_notif_vbscript_01"));
  EXPECT_FALSE(host.engine.GetScriptDispatch("Unknown"));
  // Parsing into the context of an unknown item fails, as does adding Test again: the script
  // already reaches it as an item through Test.Out.
  EXPECT_FALSE(host.engine.ParseScriptText("x = 1", "Unknown"));
  EXPECT_FALSE(host.engine.AddNamedItem("Test", kItemIsVisible));
}

// MsgBox returns 1, and only the message text reaches the host. Button style and title are not
// part of what is recorded.
TEST(Engine, MsgBoxWritesToTheHostsHook) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("answer = MsgBox(\"Address changed to \" & \"192.0.2.1\", vbInformation, \"Velmora\")\n"
                        "MsgBox \"second\"\nOut answer"));
  EXPECT_EQ(host.Output(), "1");
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Address changed to 192.0.2.1", "second"}));
}

// Program ids match without regard to case, and a version suffix is accepted for ServerXMLHTTP.
// TypeName reports the interface name each object gives.
TEST(Engine, CreateObjectMakesOnlyKnownObjects) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub Make(progId)\n  Set o = CreateObject(progId)\n  Out TypeName(o)\nEnd Sub\n"
                        "Make \"wscript.shell\"\nMake \"SCRIPTING.FILESYSTEMOBJECT\"\nMake \"Scripting.Dictionary\"\n"
                        "Make \"VBScript.RegExp\"\nMake \"MSXML2.ServerXMLHTTP\"\nMake \"Msxml2.ServerXMLHTTP.6.0\"\n"
                        "Make \"MSXML2.XMLHTTP\"\nMake \"Microsoft.XMLHTTP\"\nOut TypeName(New RegExp)"));
  EXPECT_EQ(host.Output(), "IWshShell3|FileSystemObject|Dictionary|IRegExp2|IServerXMLHTTPRequest2|"
                           "IServerXMLHTTPRequest2|IXMLHTTPRequest|IXMLHTTPRequest|IRegExp2");
  // What cannot exist here fails with the language's own error, naming it.
  for (const char* progId : {"Excel.Application", "Outlook.Application", "ADODB.Connection", "WScript.Network"}) {
    host.errors.clear();
    EXPECT_FALSE(host.Load(std::string("Make \"") + progId + "\""));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].number, 429);
    // Unknown ids and GetObject monikers alike raise 429 with the requested name quoted as
    // written.
    EXPECT_EQ(host.errors[0].description, std::string("ActiveX component can't create object: '") + progId + "'");
  }
  host.errors.clear();
  EXPECT_FALSE(host.Load("Set wmi = GetObject(\"winmgmts:\\\\.\\root\\cimv2\")"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].description, "ActiveX component can't create object: 'winmgmts:\\\\.\\root\\cimv2'");
  // A host can narrow the set.
  host.engine.SetObjectFactory(nullptr);
  EXPECT_FALSE(host.Load("Make \"WScript.Shell\""));
  EXPECT_EQ(host.errors.back().number, 429);
}

// After Close, the dispatch taken earlier neither looks up nor invokes, and no output or error
// appears. Dropping the host's own reference expires the recorder, so the engine kept none.
TEST(Engine, CloseReleasesTheScriptAndItsNamedItems) {
  std::weak_ptr<Recorder> item;
  std::shared_ptr<ScriptDispatch> dispatch;
  {
    ScriptHost host;
    item = host.recorder;
    ASSERT_TRUE(host.Load("Sub OnIp\n  Out 1\nEnd Sub\nStored = 1"));
    dispatch = host.engine.GetScriptDispatch();
    const auto id = dispatch->GetIdOfName("OnIp");
    ASSERT_TRUE(id);
    host.engine.Close();
    EXPECT_EQ(host.engine.GetScriptState(), ScriptState::Closed);
    EXPECT_FALSE(dispatch->Invoke(*id));
    EXPECT_FALSE(dispatch->GetIdOfName("OnIp"));
    EXPECT_FALSE(host.engine.GetScriptDispatch());
    EXPECT_FALSE(host.engine.ParseScriptText("x = 1"));
    EXPECT_TRUE(host.errors.empty()) << host.ErrorSummary();
    EXPECT_EQ(host.Output(), "");
    host.recorder.reset();
    EXPECT_TRUE(item.expired());  // the engine holds no reference to the host's object
  }
  // Here the engine has been destroyed, yet the dispatch still answers and finds nothing.
  EXPECT_FALSE(dispatch->GetIdOfName("OnIp"));  // a dispatch outliving its engine is inert
}

// A second engine without a site refuses to parse or give a dispatch. A site can be set only once,
// and setting it moves the state to Initialized.
TEST(Engine, ContractOrderIsEnforced) {
  ScriptHost host;
  Engine engine;
  EXPECT_FALSE(engine.ParseScriptText("x = 1"));  // no site yet
  EXPECT_FALSE(engine.GetScriptDispatch());
  EXPECT_TRUE(engine.SetSite(&host));
  EXPECT_FALSE(engine.SetSite(&host));
  EXPECT_EQ(engine.GetScriptState(), ScriptState::Initialized);
}

}  // namespace
}  // namespace velmora::script::testing
