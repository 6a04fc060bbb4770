// The script notifier: a script kept loaded across events, the procedures bound to each event,
// errors that stop the worker until it is configured again, and the step budget.

#include "plugins/notification/worker/vbs_obj.h"

#include <gtest/gtest.h>

#include "platform/persist/atomic_file.h"
#include "plugins/common/settings_record.h"
#include "testsupport/temp_root.h"

namespace velmora::notification {
namespace {

com::ComPtr<VBSObj> MakeWorker(uint64_t stepBudget = script::kDefaultStepBudget) {
  auto* worker = new VBSObj(stepBudget);
  worker->AddRef();
  return com::ComPtr<VBSObj>::Adopt(worker);
}

com::Variant Record(const std::string& script, std::vector<ScriptEntry> entries) {
  return plugins::SettingsToVariant(WriteVbsSettings({script, std::move(entries)}));
}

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

TEST_F(VbsObjTest, BoundProceduresRunPerEventInTheLoadedScript) {
  ASSERT_EQ(worker->SetData(Record(FileScript(), {{0x100, "OnIp"}, {0x101, "OnFail"}, {0x100, "NotThere"}})),
            com::S_OK);
  EXPECT_FALSE(worker->errorFlag()) << Error(*worker.Get());
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::S_OK) << "a missing procedure is skipped";
  EXPECT_EQ(worker->DoEntryPoint("", "Office", 0x101), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.5", "Office", 0x100), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x106), com::S_OK) << "no procedure is bound to it";
  // The script stayed loaded: its counter went on across the events.
  EXPECT_EQ(Read("ip.txt"), "new address 1\nnew address 3\n");
  EXPECT_EQ(Read("fail.txt"), "failed 2\n");
}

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
  EXPECT_EQ(Error(*worker.Get()), "");
  ASSERT_EQ(worker->SetData(Record(FileScript(), {{0x100, "OnIp"}})), com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(Read("ip.txt"), "new address 1\n");
}

TEST_F(VbsObjTest, ARuntimeErrorFailsTheCallAndEveryLaterOne) {
  ASSERT_EQ(worker->SetData(Record("Sub Bad\r\n  x = 1 / 0\r\nEnd Sub\r\n", {{0x100, "Bad"}})), com::S_OK);
  EXPECT_FALSE(worker->errorFlag());
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::E_FAIL);
  EXPECT_TRUE(worker->errorFlag());
  EXPECT_EQ(Error(*worker.Get()), "Error running method: Bad");
  EXPECT_EQ(worker->DoEntryPoint("", "", 0x100), com::E_FAIL);
}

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
  EXPECT_EQ(Read("ip.txt"), "new address 1\n");
}

}  // namespace
}  // namespace velmora::notification
