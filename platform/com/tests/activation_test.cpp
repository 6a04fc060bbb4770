#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/tests/module/greeter.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_changes.h"
#include "platform/stop/stop_signal.h"
#include "testsupport/temp_root.h"

namespace velmora::com {
namespace {

const std::string kModule = std::string(TEST_MODULE_DIR) + "/ComTest.so";
const std::string kNoEntryModule = std::string(TEST_MODULE_DIR) + "/ComNoEntry.so";

class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    void* registerServer = nullptr;
    ASSERT_EQ(LoadModuleSymbol(kModule, "DllRegisterServer", &registerServer), S_OK);
    ASSERT_EQ(reinterpret_cast<DllRegisterServerFn>(registerServer)(), S_OK);
  }

  // Registers a class by hand whose InprocServer32 names `module`.
  void RegisterByHand(const Guid& clsid, const std::string& module) {
    registry::Key key;
    ASSERT_TRUE(registry::Key::Create(registry::HiveId::ClassesRoot,
                                      "CLSID\\" + clsid.ToString() + "\\InprocServer32", key).ok());
    ASSERT_TRUE(key.SetString("", module).ok());
  }

  testing::TempMachineRoot root_;
};

TEST_F(Activation, ProgIdsResolveAndObjectsAnswer) {
  Guid clsid;
  ASSERT_EQ(CLSIDFromProgID("ComTest.GreeterTwo", &clsid), S_OK);
  EXPECT_EQ(clsid, kGreeterTwoClsid);
  ASSERT_EQ(CLSIDFromProgID("ComTest.GreeterTwo.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kGreeterTwoClsid);
  std::string progId;
  ASSERT_EQ(ProgIDFromCLSID(kGreeterOneClsid, &progId), S_OK);
  EXPECT_EQ(progId, "ComTest.GreeterOne.1");

  ComPtr<ITestGreeter> greeter;
  ASSERT_EQ(CreateInstance(clsid, greeter), S_OK);
  int32_t id = 0;
  ASSERT_EQ(greeter->GetID(&id), S_OK);
  EXPECT_EQ(id, 2);

  ComPtr<IUnknown> unknown;
  EXPECT_EQ(greeter.As(unknown), S_OK);
  ComPtr<IClassFactory> notThere;
  EXPECT_EQ(greeter.As(notThere), E_NOINTERFACE);
  EXPECT_FALSE(notThere);
}

TEST_F(Activation, RegistrationWritesTheClassEntries) {
  registry::Key key;
  std::string text;
  const std::string clsid = kGreeterTwoClsid.ToString();
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::ClassesRoot, "ComTest.GreeterTwo\\CurVer", key).ok());
  ASSERT_TRUE(key.GetString("", text).ok());
  EXPECT_EQ(text, "ComTest.GreeterTwo.1");
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", key).ok());
  ASSERT_TRUE(key.GetString("ThreadingModel", text).ok());
  EXPECT_EQ(text, "Apartment");
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::ClassesRoot, "CLSID\\" + clsid, key).ok());
  ASSERT_TRUE(key.GetString("", text).ok());
  EXPECT_EQ(text, "GreeterTwo Class");
  // A view carries the control entries; a worker does not.
  EXPECT_TRUE(registry::Key::Open(registry::HiveId::ClassesRoot, "CLSID\\" + clsid + "\\Control", key).ok());
  EXPECT_FALSE(registry::Key::Open(registry::HiveId::ClassesRoot,
                                   "CLSID\\" + kGreeterOneClsid.ToString() + "\\Control", key).ok());

  void* unregisterServer = nullptr;
  ASSERT_EQ(LoadModuleSymbol(kModule, "DllUnregisterServer", &unregisterServer), S_OK);
  ASSERT_EQ(reinterpret_cast<DllUnregisterServerFn>(unregisterServer)(), S_OK);
  Guid gone;
  EXPECT_EQ(CLSIDFromProgID("ComTest.GreeterTwo", &gone), CO_E_CLASSSTRING);
}

TEST_F(Activation, FailuresAreCodesNotCrashes) {
  ComPtr<ITestGreeter> greeter;
  Guid clsid;
  EXPECT_EQ(CLSIDFromProgID("ComTest.Nothing", &clsid), CO_E_CLASSSTRING);
  EXPECT_TRUE(clsid.IsNull());
  EXPECT_EQ(CreateInstance(Guid::Literal("{99999999-0000-0000-0000-000000000000}"), greeter), REGDB_E_CLASSNOTREG);

  const Guid missingModule = Guid::Literal("{99999999-0000-0000-0000-000000000001}");
  RegisterByHand(missingModule, std::string(TEST_MODULE_DIR) + "/DoesNotExist.so");
  EXPECT_EQ(CreateInstance(missingModule, greeter), CO_E_DLLNOTFOUND);

  const Guid missingSymbol = Guid::Literal("{99999999-0000-0000-0000-000000000002}");
  RegisterByHand(missingSymbol, kNoEntryModule);
  EXPECT_EQ(CreateInstance(missingSymbol, greeter), CO_E_ERRORINDLL);

  EXPECT_EQ(CreateInstance(kThrowingClsid, greeter), E_FAIL);
  EXPECT_EQ(CreateInstance(kRefusingClsid, greeter), E_OUTOFMEMORY);
  EXPECT_FALSE(greeter);

  // A class the module does not have, registered against it.
  const Guid unknownToModule = Guid::Literal("{99999999-0000-0000-0000-000000000003}");
  RegisterByHand(unknownToModule, kModule);
  EXPECT_EQ(CreateInstance(unknownToModule, greeter), CLASS_E_CLASSNOTAVAILABLE);
}

// Each way a class cannot be created says why, for the log of whoever asked.
TEST_F(Activation, FailuresSayWhy) {
  ComPtr<ITestGreeter> greeter;
  const auto why = [&](const Guid& clsid) {
    std::string error;
    EXPECT_TRUE(FAILED(CreateInstance(clsid, greeter, &error)));
    return error;
  };
  const Guid unregistered = Guid::Literal("{99999999-0000-0000-0000-000000000000}");
  EXPECT_EQ(why(unregistered), "the class " + unregistered.ToString() + " is not registered");
  const Guid missingModule = Guid::Literal("{99999999-0000-0000-0000-000000000001}");
  RegisterByHand(missingModule, std::string(TEST_MODULE_DIR) + "/DoesNotExist.so");
  EXPECT_NE(why(missingModule).find("DoesNotExist.so"), std::string::npos);
  const Guid missingSymbol = Guid::Literal("{99999999-0000-0000-0000-000000000002}");
  RegisterByHand(missingSymbol, kNoEntryModule);
  EXPECT_EQ(why(missingSymbol), "no DllGetClassObject in " + kNoEntryModule);
  const Guid unknownToModule = Guid::Literal("{99999999-0000-0000-0000-000000000003}");
  RegisterByHand(unknownToModule, kModule);
  EXPECT_EQ(why(unknownToModule),
            "the module registered for " + unknownToModule.ToString() + " does not make it (0x80040111)");
  EXPECT_EQ(why(kThrowingClsid), "the class " + kThrowingClsid.ToString() + " made no object (0x80004005)");

  // A class registry that cannot be read says so, and is read again once it is mended.
  const std::string classes = registry::HiveFile(registry::HiveId::ClassesRoot);
  const auto saved = persist::ReadTextFile(classes);
  ASSERT_TRUE(saved);
  { std::ofstream(classes, std::ios::app) << "\"orphan\"=dword:zz\n"; }
  EXPECT_NE(why(kGreeterOneClsid).find("registry file " + classes + " is damaged"), std::string::npos);
  ASSERT_TRUE(persist::WriteFileAtomic(classes, *saved, 0644));
  EXPECT_EQ(CreateInstance(kGreeterOneClsid, greeter), S_OK);
}

// A class's module is looked up once and kept, but never past a change of the registry: a class
// pointed at another module, removed or registered again is created as the registry now says.
TEST_F(Activation, AClassIsLookedUpAgainOnceTheRegistryChanged) {
  ComPtr<ITestGreeter> greeter;
  ASSERT_EQ(CreateInstance(kGreeterOneClsid, greeter), S_OK);
  RegisterByHand(kGreeterOneClsid, kNoEntryModule);
  EXPECT_EQ(CreateInstance(kGreeterOneClsid, greeter), CO_E_ERRORINDLL);
  ASSERT_TRUE(registry::Key::DeleteTree(registry::HiveId::ClassesRoot, "CLSID\\" + kGreeterOneClsid.ToString()).ok());
  EXPECT_EQ(CreateInstance(kGreeterOneClsid, greeter), REGDB_E_CLASSNOTREG);
  RegisterByHand(kGreeterOneClsid, kModule);
  EXPECT_EQ(CreateInstance(kGreeterOneClsid, greeter), S_OK);
}

bool Mapped(const std::string& module) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(module) != std::string::npos) return true;
  }
  return false;
}

// A module goes when it is unused at two looks in a row with no class object handed out in
// between; one holding an object, or asked for a class between the looks, stays. A class of a
// module that went loads it again, handed the host's stop signal again.
TEST_F(Activation, UnusedModulesGoAtTheSecondLookAndComeBackWhenNeeded) {
  ComPtr<ITestGreeter> greeter;
  ASSERT_EQ(CreateInstance(kGreeterOneClsid, greeter), S_OK);
  FreeUnusedModules();
  FreeUnusedModules();
  EXPECT_TRUE(Mapped("ComTest.so"));  // an object lives

  greeter.Reset();
  FreeUnusedModules();  // first look at it unused
  {
    ComPtr<ITestGreeter> meanwhile;
    ASSERT_EQ(CreateInstance(kGreeterOneClsid, meanwhile), S_OK);
  }
  FreeUnusedModules();
  EXPECT_TRUE(Mapped("ComTest.so"));  // it was used between the looks
  EXPECT_GE(FreeUnusedModules(), 1u);
  EXPECT_FALSE(Mapped("ComTest.so"));

  ASSERT_EQ(CreateInstance(kGreeterOneClsid, greeter), S_OK);
  EXPECT_TRUE(Mapped("ComTest.so"));
  int32_t id = 0;
  ASSERT_EQ(greeter->GetID(&id), S_OK);
  EXPECT_EQ(id, 1);
  void* raised = nullptr;
  ASSERT_EQ(LoadModuleSymbol(kModule, "TestModuleStopRaised", &raised), S_OK);
  stop::RaiseStop();
  EXPECT_TRUE(reinterpret_cast<bool (*)()>(raised)());
  stop::LowerStopForTests();
}

// The modules of the classes a host still needs stay however long they sit unused; every
// creation moves the count a host watches to tell whether it has been quiet.
TEST_F(Activation, ModulesOfKeptClassesStayAndEveryCreationIsCounted) {
  const uint64_t before = ClassObjectsHandedOut();
  {
    ComPtr<ITestGreeter> greeter;
    ASSERT_EQ(CreateInstance(kGreeterOneClsid, greeter), S_OK);
    ASSERT_EQ(CreateInstance(kGreeterTwoClsid, greeter), S_OK);
  }
  EXPECT_EQ(ClassObjectsHandedOut(), before + 2);
  const Guid keep[] = {kGreeterTwoClsid};
  size_t waiting = 99;  // the modules a look found unused and leaves for the next one
  FreeUnusedModules(keep, &waiting);
  EXPECT_EQ(waiting, 0u);
  FreeUnusedModules(keep, &waiting);
  EXPECT_EQ(waiting, 0u);
  EXPECT_TRUE(Mapped("ComTest.so"));
  EXPECT_EQ(FreeUnusedModules({}, &waiting), 0u);
  EXPECT_EQ(waiting, 1u);
  EXPECT_EQ(FreeUnusedModules({}, &waiting), 1u);
  EXPECT_EQ(waiting, 0u);
  EXPECT_FALSE(Mapped("ComTest.so"));
  EXPECT_EQ(ClassObjectsHandedOut(), before + 2);
}

// What the registry says of a class outlives its module: creating the class again after its
// module went loads the module without reading the registry again. Shown with the watch handed
// to an event loop that has not read it yet (so in a child process), where a class removed from
// the registry is still created from what was kept.
int CreatedFromWhatWasKept() {
  registry::ChangeWatchDescriptor();
  {
    ComPtr<ITestGreeter> greeter;
    if (CreateInstance(kGreeterOneClsid, greeter) != S_OK) return 1;
  }
  FreeUnusedModules();
  if (FreeUnusedModules() != 1 || Mapped("ComTest.so")) return 2;
  if (!registry::Key::DeleteTree(registry::HiveId::ClassesRoot, "CLSID\\" + kGreeterOneClsid.ToString()).ok()) return 3;
  ComPtr<ITestGreeter> again;
  if (CreateInstance(kGreeterOneClsid, again) != S_OK || !Mapped("ComTest.so")) return 4;
  registry::ReadChangeWatch();  // the loop reads the watch: now the removal counts
  return CreateInstance(kGreeterOneClsid, again) == REGDB_E_CLASSNOTREG ? 0 : 5;
}

TEST_F(Activation, AClassIsNotLookedUpAgainWhenOnlyItsModuleWent) {
  EXPECT_EXIT(std::exit(CreatedFromWhatWasKept()), ::testing::ExitedWithCode(0), "");
}

TEST_F(Activation, ModuleCountsLiveObjectsForUnloading) {
  void* canUnload = nullptr;
  ASSERT_EQ(LoadModuleSymbol(kModule, "DllCanUnloadNow", &canUnload), S_OK);
  auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(canUnload);
  EXPECT_EQ(canUnloadNow(), S_OK);
  {
    ComPtr<ITestGreeter> greeter;
    ASSERT_EQ(CreateInstance(kGreeterOneClsid, greeter), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(canUnloadNow(), S_OK);
}

// A loaded module's waits end with the host's stop: it was handed the host's descriptor.
TEST_F(Activation, ALoadedModuleSharesTheHostsStopSignal) {
  void* raised = nullptr;
  ASSERT_EQ(LoadModuleSymbol(kModule, "TestModuleStopRaised", &raised), S_OK);
  auto moduleStopRaised = reinterpret_cast<bool (*)()>(raised);
  EXPECT_FALSE(moduleStopRaised());
  stop::RaiseStop();
  EXPECT_TRUE(moduleStopRaised());
  stop::LowerStopForTests();
  EXPECT_FALSE(moduleStopRaised());
}

}  // namespace
}  // namespace velmora::com
