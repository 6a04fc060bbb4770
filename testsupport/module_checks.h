#pragma once
// Checks of a worker module as the installation registers it and the service finds it: the module
// registered in a fresh machine root, its classes created by ProgID, and its component list
// written into the plug-in lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/activation.h"
#include "platform/persist/atomic_file.h"
#include "testsupport/build_paths.h"
#include "testsupport/temp_root.h"
#include "tools/setup/component_lists.h"
#include "tools/setup/module_registration.h"

namespace velmora::testing {

// A test that starts with `module` (a file of the build's module folder) registered in a fresh
// machine root.
class RegisteredModule : public ::testing::Test {
 protected:
  explicit RegisteredModule(std::string module) : module_(std::move(module)) {}

  void SetUp() override {
    const auto registered = setup::RegisterModule(ModulePath(module_));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  TempMachineRoot root;

 private:
  std::string module_;
};

// A worker of the module: its ProgID, class id and plug-in id.
struct WorkerCase {
  const char* progId;
  com::Guid clsid;
  int32_t id;
};

// Checks that the worker's ProgID, and its ProgID with ".1", lead to its class, and that the
// class, created as `Interface`, answers its plug-in id.
template <class Interface>
void ExpectCreatedByProgIdAndAnswersItsId(const WorkerCase& worker) {
  for (const std::string& progId : {std::string(worker.progId), std::string(worker.progId) + ".1"}) {
    com::Guid clsid;
    ASSERT_EQ(com::CLSIDFromProgID(progId, &clsid), com::S_OK) << progId;
    EXPECT_EQ(clsid, worker.clsid) << progId;
  }
  com::ComPtr<Interface> created;
  ASSERT_EQ(com::CreateInstance(worker.clsid, created), com::S_OK);
  int32_t id = 0;
  EXPECT_EQ(created->GetID(&id), com::S_OK);
  EXPECT_EQ(id, worker.id);
}

// Reads the component list at `path` and writes the plug-in lists from it, as the installation
// does; `skipped` gets the entries whose classes are not registered.
inline void WriteComponentListsFrom(const std::string& path, std::vector<std::string>& skipped) {
  const auto text = persist::ReadTextFile(path);
  ASSERT_TRUE(text);
  std::vector<setup::ComponentEntry> entries;
  std::string error;
  ASSERT_TRUE(setup::ParseComponentList(*text, entries, error)) << error;
  ASSERT_TRUE(setup::WriteComponentLists(entries, skipped, error)) << error;
}

}  // namespace velmora::testing
