// The script notifier: a script kept loaded across events, the procedures bound to each event,
// errors that stop the worker until it is configured again, the step budget, and the scripts
// administrators write for it (classes, dictionaries, regular expressions, code made at run
// time, callbacks, programs and web hooks).

#include "plugins/notification/worker/vbs_obj.h"

#include <gtest/gtest.h>

#include "platform/persist/atomic_file.h"
#include "plugins/common/settings_record.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/temp_root.h"

namespace velmora::notification {
namespace {

// Tests the script worker. SetData loads a script once and binds event codes to procedure names.
// Each DoEntryPoint calls the procedures bound to its code in that one loaded script, so
// module-level variables keep their values between events. A load or run error sets errorFlag, and
// from then on every DoEntryPoint fails until InitData and a new SetData. Scripts report by
// writing files under the temporary root, which the tests read back, and the constructor's step
// budget stops a procedure that runs too long.
com::ComPtr<VBSObj> MakeWorker(uint64_t stepBudget = script::kDefaultStepBudget) {
  auto* worker = new VBSObj(stepBudget);
  worker->AddRef();
  return com::ComPtr<VBSObj>::Adopt(worker);
}

// Wraps a script and its event-to-procedure entries into the settings variant that SetData takes.
com::Variant Record(const std::string& script, std::vector<ScriptEntry> entries) {
  return plugins::SettingsToVariant(WriteVbsSettings({script, std::move(entries)}));
}

// Unlike the SMTP worker's, this error text stays after being read, as the syntax-error case
// checks.
std::string Error(VBSObj& worker) {
  BSTR text;
  EXPECT_EQ(worker.GetErrorMessage(&text), com::S_OK);
  return text;
}

class VbsObjTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return root.path() + "/" + name; }
  std::string Read(const std::string& name) const { return persist::ReadTextFile(Path(name)).value_or("<none>"); }

  // Procedures that append a line to a file each through Scripting.FileSystemObject, and a
  // counter kept by the loaded script between calls.
  std::string FileScript() const {
    // calls is a module-level variable, so it counts across both procedures and across all events
    // for as long as the script stays loaded.
    return "Dim calls\r\n"
           "Sub Append(name, text)\r\n"
           "  Dim fso, f\r\n"
           "  Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
           "  Set f = fso.OpenTextFile(\"" + root.path() + "/\" & name, 8, True)\r\n"
           "  f.WriteLine text\r\n"
           "  f.Close\r\n"
           "End Sub\r\n"
           "Sub OnIp\r\n"
           "  calls = calls + 1\r\n"
           "  Append \"ip.txt\", \"new address \" & calls\r\n"
           "End Sub\r\n"
           "Sub OnFail\r\n"
           "  calls = calls + 1\r\n"
           "  Append \"fail.txt\", \"failed \" & calls\r\n"
           "End Sub\r\n";
  }

  testing::TempMachineRoot root;
  com::ComPtr<VBSObj> worker = MakeWorker();
};

// Three bindings, one of them to a procedure the script lacks; that one is skipped without failing
// the call. The codes alternate, so the shared counter shows the order: the first IP event writes
// 1, the fail event 2 and the second IP event 3.
TEST_F(VbsObjTest, BoundProceduresRunPerEventInTheLoadedScript) {
  ASSERT_EQ(worker->SetData(Record(FileScript(), {{0x100, "OnIp"}, {0x101, "OnFail"}, {0x100, "NotThere"}})),
            com::S_OK);
  // errorFlag must be clear after loading; if it is set, the error text explains why.
  EXPECT_FALSE(worker->errorFlag()) << Error(*worker.Get());
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::S_OK) << "a missing procedure is skipped";
  EXPECT_EQ(worker->DoEntryPoint("", "Office", 0x101), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.5", "Office", 0x100), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x106), com::S_OK) << "no procedure is bound to it";
  // The script stayed loaded: its counter went on across the events.
  EXPECT_EQ(Read("ip.txt"), "new address 1\r\nnew address 3\r\n");
  EXPECT_EQ(Read("fail.txt"), "failed 2\r\n");
}

// The If has no End If, so loading fails inside SetData. SetData still returns S_OK and reports
// the failure through errorFlag. The expected text joins the engine's message, source, line, error
// number and scode with newlines.
TEST_F(VbsObjTest, ASyntaxErrorFailsEveryCallWithTheEnginesText) {
  ASSERT_EQ(worker->SetData(Record("Sub OnIp\r\n  If x Then\r\n    y = 1\r\nEnd Sub\r\n", {{0x100, "OnIp"}})),
            com::S_OK);
  EXPECT_TRUE(worker->errorFlag());
  const std::string expected = "Expected 'If'\nSrc: VBScript compilation error\nLine:3 Error:1012 Scode:800a03f4";
  EXPECT_EQ(Error(*worker.Get()), expected);
  EXPECT_EQ(Error(*worker.Get()), expected) << "reading the error text keeps it";
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::E_FAIL);
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x101), com::E_FAIL) << "also for events with nothing bound";

  // Configured again with a good script, the worker works.
  ASSERT_EQ(worker->InitData(), com::S_OK);
  // InitData empties the error text. The new SetData leaves the worker usable, and the fresh
  // script's counter starts again, so the line reads 1.
  EXPECT_EQ(Error(*worker.Get()), "");
  ASSERT_EQ(worker->SetData(Record(FileScript(), {{0x100, "OnIp"}})), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(Read("ip.txt"), "new address 1\r\n");
}

// The division by zero loads without error, so errorFlag stays clear after SetData. The call that
// runs it fails, sets the flag and reports the procedure's name instead of the engine's text, and
// the next call fails too.
TEST_F(VbsObjTest, ARuntimeErrorFailsTheCallAndEveryLaterOne) {
  ASSERT_EQ(worker->SetData(Record("Sub Bad\r\n  x = 1 / 0\r\nEnd Sub\r\n", {{0x100, "Bad"}})), com::S_OK);
  EXPECT_FALSE(worker->errorFlag());
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::E_FAIL);
  EXPECT_TRUE(worker->errorFlag());
  EXPECT_EQ(Error(*worker.Get()), "Error running method: Bad");
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::E_FAIL);
}

// Forever never ends by itself, so the budget stops it and the call fails and sets errorFlag. The
// following OnFail call fails without writing fail.txt, so the stopped worker ran no more script.
TEST_F(VbsObjTest, AnEndlessProcedureEndsByTheStepBudget) {
  // The worker as the module makes it, with the engine's own budget.
  ASSERT_EQ(worker->SetData(Record(FileScript() + "Sub Forever\r\n  Do\r\n  Loop\r\nEnd Sub\r\n",
                                   {{0x100, "Forever"}, {0x101, "OnFail"}})),
            com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::E_FAIL);
  EXPECT_TRUE(worker->errorFlag());
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x101), com::E_FAIL) << "the error stops the worker";
  EXPECT_EQ(Read("fail.txt"), "<none>");
}

// A worker that was never given settings returns S_OK, having nothing bound; an empty variant then
// sets errorFlag with no text. The second half loads a script bound to nothing, then a record with
// an empty script and one binding. The script is kept and the binding takes effect, so OnIp writes
// its first line.
TEST_F(VbsObjTest, WithoutAScriptTheWorkerFails) {
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::S_OK) << "a worker never configured has nothing to call";
  EXPECT_EQ(worker->SetData(com::Variant()), com::S_OK);
  EXPECT_TRUE(worker->errorFlag());
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::E_FAIL);
  EXPECT_EQ(Error(*worker.Get()), "");
  // A record whose script is empty keeps the script the worker has.
  ASSERT_EQ(worker->InitData(), com::S_OK);
  ASSERT_EQ(worker->SetData(Record(FileScript(), {})), com::S_OK);
  ASSERT_EQ(worker->SetData(Record("", {{0x100, "OnIp"}})), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(Read("ip.txt"), "new address 1\r\n");
}

// Serves both as the binding code and as the event passed to DoEntryPoint, so the bound OnEvent
// runs.
constexpr int16_t kNewIpDetected = 0x100;

// A procedure the administrators' scripts below report through: a line appended to report.txt.
std::string ReportProcedure(const std::string& folder) {
  // WriteLine appends the text plus CRLF, which is why each expected report line below ends in
  // CRLF.
  return "Sub Report(text)\r\n"
         "  Set f = CreateObject(\"Scripting.FileSystemObject\").OpenTextFile(\"" + folder +
         "/report.txt\", 8, True)\r\n"
         "  f.WriteLine text\r\n"
         "  f.Close\r\n"
         "End Sub\r\n";
}

struct AdminScript {
  const char* name;
  const char* script;  // defines OnEvent; {folder} stands for the test's folder
  const char* report;  // what OnEvent reported, one line each
};

// Inherits the fixture, so each row gets its own temporary root and worker.
class AdminScripts : public VbsObjTest, public ::testing::WithParamInterface<AdminScript> {};

// Two input files are written before loading: the event text for the regular-expression row and a
// host list with repeats for the dictionary row. Each {folder} is replaced with the root path,
// eight characters at a time, and the report procedure is put in front of the script.
TEST_P(AdminScripts, RunThroughTheNotifierOnTheirEvent) {
  ASSERT_TRUE(persist::WriteFileAtomic(Path("event.txt"), "IP address of office.example changed to 203.0.113.7\n"
                                                                "previous address 198.51.100.2\n"));
  ASSERT_TRUE(persist::WriteFileAtomic(Path("hosts.txt"), "web1\ndb1\nweb1\nweb2\nweb1\n"));
  std::string script = GetParam().script;
  for (size_t at; (at = script.find("{folder}")) != std::string::npos;) script.replace(at, 8, root.path());
  ASSERT_EQ(worker->SetData(Record(ReportProcedure(root.path()) + script, {{kNewIpDetected, "OnEvent"}})), com::S_OK);
  ASSERT_FALSE(worker->errorFlag()) << Error(*worker.Get());
  EXPECT_EQ(worker->DoEntryPoint("203.0.113.7", "office.example", kNewIpDetected), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(Read("report.txt"), GetParam().report);
}

// The lambda at the end turns each row's name into the test name. Worked examples: the class row
// turns 256 into hex 100, padded to 0100. The dictionary row counts web1 three times and keeps the
// order in which keys were first seen. The Execute row defines SendMail and SendPager at run time,
// then calls one directly and the other through Execute.
INSTANTIATE_TEST_SUITE_P(
    Table, AdminScripts,
    ::testing::Values(
        AdminScript{"AClassFormatsTheEventLine", R"vbs(
Class EventLine
  Private m_code, m_text
  Public Property Let Code(value)
    m_code = value
  End Property
  Public Property Let Text(value)
    m_text = value
  End Property
  Public Default Function Format()
    Format = "[" & Right("0000" & Hex(m_code), 4) & "] " & UCase(Left(m_text, 1)) & Mid(m_text, 2)
  End Function
End Class
Sub OnEvent
  Dim line
  Set line = New EventLine
  line.Code = 256
  line.Text = "new IP detected"
  Report line
End Sub)vbs",
                    "[0100] New IP detected\r\n"},
        AdminScript{"ADictionaryCountsHosts", R"vbs(
Dim seen
Set seen = CreateObject("Scripting.Dictionary")
Sub OnEvent
  Set hosts = CreateObject("Scripting.FileSystemObject").OpenTextFile("{folder}/hosts.txt")
  Do Until hosts.AtEndOfStream
    name = hosts.ReadLine
    seen(name) = seen(name) + 1
  Loop
  hosts.Close
  For Each name In seen.Keys
    Report name & "=" & seen(name)
  Next
End Sub)vbs",
                    "web1=3\r\ndb1=1\r\nweb2=1\r\n"},
        AdminScript{"ARegExpPullsTheAddressOutOfTheEventText", R"vbs(
Sub OnEvent
  text = CreateObject("Scripting.FileSystemObject").OpenTextFile("{folder}/event.txt").ReadAll
  Set re = New RegExp
  re.Pattern = "changed to (\d{1,3}(?:\.\d{1,3}){3})\b"
  re.IgnoreCase = True
  Set found = re.Execute(text)
  If found.Count > 0 Then Report "address " & found(0).SubMatches(0)
End Sub)vbs",
                    "address 203.0.113.7\r\n"},
        AdminScript{"ExecuteOfAGeneratedProcedure", R"vbs(
Sub OnEvent
  For Each kind In Array("Mail", "Pager")
    Execute "Sub Send" & kind & "(text) : Report """ & kind & ": "" & text : End Sub"
  Next
  SendMail "address changed"
  Execute "SendPager ""address changed"""
End Sub)vbs",
                    "Mail: address changed\r\nPager: address changed\r\n"},
        AdminScript{"GetRefAsACallback", R"vbs(
Sub ForEachHost(hosts, callback)
  For Each h In hosts
    callback h
  Next
End Sub
Sub Announce(host)
  Report "notified " & host
End Sub
Sub OnEvent
  ForEachHost Array("web1", "db1"), GetRef("Announce")
End Sub)vbs",
                    "notified web1\r\nnotified db1\r\n"},
        AdminScript{"ExecOfEchoReadingStdOut", R"vbs(
Sub OnEvent
  Set run = CreateObject("WScript.Shell").Exec("/bin/echo checked 203.0.113.7")
  Report run.StdOut.ReadLine
  Do While run.Status = 0 : Loop
  Report "exit " & run.ExitCode
End Sub)vbs",
                    "checked 203.0.113.7\r\nexit 0\r\n"}),
    [](const ::testing::TestParamInfo<AdminScript>& param) { return std::string(param.param.name); });

// A web hook: the script posts JSON to a loopback server, which checks what arrived.
TEST_F(VbsObjTest, AWebHookPostsJsonToTheServer) {
  // One queued 200 reply answers the single POST. The checks afterwards cover method, target,
  // body, both headers the script set, and a Content-Length equal to the body size.
  testing::HttpTestServer server;
  server.Enqueue(testing::ScriptedResponse::WithLength(200, "{\"ok\":true}"));
  const std::string script = ReportProcedure(root.path()) + R"vbs(
Sub OnEvent
  Set http = CreateObject("MSXML2.ServerXMLHTTP")
  http.open "POST", ")vbs" + server.Url("/services/T000/B000") + R"vbs(", False
  http.setRequestHeader "Content-Type", "application/json; charset=utf-8"
  http.setRequestHeader "X-Event", "New IP detected"
  http.send "{""text"":""office.example is now at 203.0.113.7""}"
  Report http.status & " " & http.responseText
End Sub)vbs";
  ASSERT_EQ(worker->SetData(Record(script, {{kNewIpDetected, "OnEvent"}})), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", kNewIpDetected), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(Read("report.txt"), "200 {\"ok\":true}\r\n");
  ASSERT_EQ(server.RequestCount(), 1u);
  const testing::ReceivedRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/services/T000/B000");
  EXPECT_EQ(request.body, "{\"text\":\"office.example is now at 203.0.113.7\"}");
  EXPECT_EQ(request.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(request.Header("X-Event"), "New IP detected");
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
}

// The service's proxy setting reaches the script's requests, but for those to this machine's
// loopback, which go direct; InitData forgets it.
TEST_F(VbsObjTest, WebHooksGoThroughTheServicesProxy) {
  // The forward proxy answers ok to anything and the local server answers local, so each report
  // line shows which path a request took.
  testing::HttpTestServer proxy(testing::HttpTestServer::Options::ForwardProxy());
  proxy.SetHandler([](const testing::ReceivedRequest&) { return testing::ScriptedResponse::WithLength(200, "ok"); });
  testing::HttpTestServer local;
  local.SetHandler([](const testing::ReceivedRequest&) { return testing::ScriptedResponse::WithLength(200, "local"); });
  const std::string script = ReportProcedure(root.path()) + R"vbs(
Sub Post(url)
  On Error Resume Next
  Set http = CreateObject("MSXML2.XMLHTTP")
  http.open "POST", url, False
  http.send "event"
  If Err.Number = 0 Then Report http.responseText Else Report "failed " & Hex(Err.Number)
End Sub
Sub OnEvent
  Post "http://hooks.invalid/notify"
  Post ")vbs" + local.Url("/notify") + R"vbs("
End Sub)vbs";
  // The proxy is set before SetData. The name under .invalid is fetched through the proxy, whose
  // request line carries the full URL, while the loopback URL goes straight to the local server.
  ASSERT_EQ(worker->SetProxy(proxy.Address()), com::S_OK);
  ASSERT_EQ(worker->SetData(Record(script, {{kNewIpDetected, "OnEvent"}})), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", kNewIpDetected), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(Read("report.txt"), "ok\r\nlocal\r\n");
  ASSERT_EQ(proxy.RequestCount(), 1u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "POST http://hooks.invalid/notify HTTP/1.0");
  EXPECT_EQ(proxy.Requests()[0].body, "event");
  ASSERT_EQ(local.RequestCount(), 1u);
  EXPECT_EQ(local.Requests()[0].requestLine, "POST /notify HTTP/1.0");

  // Configured again without a proxy, the request goes direct, to a name that does not exist.
  ASSERT_EQ(worker->InitData(), com::S_OK);
  // After InitData no proxy is set. The first Post goes straight to the .invalid name and is
  // reported as failed with the error number in hex, and the proxy count stays at one.
  ASSERT_EQ(worker->SetData(Record(script, {{kNewIpDetected, "OnEvent"}})), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", kNewIpDetected), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(proxy.RequestCount(), 1u);
  EXPECT_EQ(local.RequestCount(), 2u);
  const std::string report = Read("report.txt");
  // Only the start and the last line are compared, because the error number after failed is not
  // fixed by the test.
  EXPECT_EQ(report.rfind("ok\r\nlocal\r\nfailed ", 0), 0u) << report;
  EXPECT_EQ(report.substr(report.size() - 7), "local\r\n") << report;
}

// An object that cannot exist here: the engine's error text names it, in OnScriptError's format.
TEST_F(VbsObjTest, AnObjectThatCannotExistHereIsNamedInTheError) {
  const std::string script = "Dim mail\r\n"
                             "Set mail = CreateObject(\"Outlook.Application\")\r\n"
                             "Sub OnEvent\r\n"
                             "End Sub\r\n";
  ASSERT_EQ(worker->SetData(Record(script, {{kNewIpDetected, "OnEvent"}})), com::S_OK);
  EXPECT_TRUE(worker->errorFlag());
  EXPECT_EQ(Error(*worker.Get()),
            "ActiveX component can't create object: 'Outlook.Application'\nSrc: VBScript runtime error\n"
            "Line:1 Error:429 Scode:800a01ad");
  EXPECT_EQ(worker->DoEntryPoint("", "", kNewIpDetected), com::E_FAIL);

  // Inside a bound procedure the call fails and the worker stays failed.
  ASSERT_EQ(worker->InitData(), com::S_OK);
  ASSERT_EQ(worker->SetData(Record("Sub OnEvent\r\n  Set db = CreateObject(\"ADODB.Connection\")\r\nEnd Sub\r\n",
                                   {{kNewIpDetected, "OnEvent"}})),
            com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", kNewIpDetected), com::E_FAIL);
  EXPECT_TRUE(worker->errorFlag());
  EXPECT_EQ(Error(*worker.Get()), "Error running method: OnEvent");
}

}  // namespace
}  // namespace velmora::notification
