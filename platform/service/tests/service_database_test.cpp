/*
 * Exercises the service database, which keeps each service as a key in the LocalMachine registry
 * hive under a temporary machine root. The tests cover creating and reading an entry, changing its
 * start type, and re-creating an entry without overwriting it. They also cover refusing missing
 * services and malformed names, case-insensitive deletion, and deferred deletion of a marked
 * entry. The fixture's TempMachineRoot gives every test an empty root, which is why the hive file
 * can be absent at the start of a test.
 */
#include <gtest/gtest.h>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/service/pid_file.h"
#include "platform/service/service_database.h"
#include "platform/service/service_status.h"
#include "testsupport/temp_root.h"

namespace velmora::service {
namespace {

using Code = registry::Status::Code;

class ServiceDatabaseTest : public ::testing::Test {
 protected:
  // Creates the entry with a fixed image path, and requires that it did not exist before (created
  // must come back true). An ASSERT in a void helper only returns from the helper, so the calling
  // test carries on after a failure here.
  void Install(const std::string& name, StartType type = StartType::Demand) {
    bool created = false;
    ASSERT_TRUE(CreateServiceEntry(name, {"/usr/bin/velmora --flag", type, false}, created).ok());
    ASSERT_TRUE(created);
  }
  // Any failure to read the config, not only NotFound, counts as not installed.
  bool Installed(const std::string& name) {
    ServiceConfig config;
    return ReadServiceConfig(name, config).ok();
  }
  testing::TempMachineRoot root_;
};

TEST_F(ServiceDatabaseTest, AnEntryIsAKeyWithImagePathAndStartType) {
  Install("Velmora");
  // Reads the hive as plain text to check the stored layout: a bracketed key path with backslash
  // separators, then quoted values, with Demand written as dword 3.
  const auto text = persist::ReadTextFile(registry::HiveFile(registry::HiveId::LocalMachine));
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("[System\\Services\\Velmora]\n\"ImagePath\"=\"/usr/bin/velmora --flag\"\n"
                       "\"Start\"=dword:00000003\n"),
            std::string::npos)
      << *text;

  ServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_EQ(config.imagePath, "/usr/bin/velmora --flag");
  EXPECT_EQ(config.startType, StartType::Demand);
  EXPECT_FALSE(config.markedForDeletion);

  // The change is read back through ReadServiceConfig rather than from the hive text, so only the
  // decoded value is checked.
  ASSERT_TRUE(SetServiceStartType("Velmora", StartType::Automatic).ok());
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_EQ(config.startType, StartType::Automatic);
}

// Creating an existing entry still succeeds, but reports created as false and keeps both the image
// path and the start type already stored.
TEST_F(ServiceDatabaseTest, CreatingAgainKeepsWhatTheAdministratorChanged) {
  Install("Velmora");
  ASSERT_TRUE(SetServiceStartType("Velmora", StartType::Automatic).ok());
  // Starts as true so the test shows that the call sets it to false rather than leaving it
  // unchanged.
  bool created = true;
  ASSERT_TRUE(CreateServiceEntry("Velmora", {"/opt/other", StartType::Demand, false}, created).ok());
  EXPECT_FALSE(created);
  ServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_EQ(config.imagePath, "/usr/bin/velmora --flag");
  EXPECT_EQ(config.startType, StartType::Automatic);
}

TEST_F(ServiceDatabaseTest, MissingServicesAndBadNamesAreRefused) {
  ServiceConfig config;
  EXPECT_EQ(ReadServiceConfig("Velmora", config).code(), Code::NotFound);
  EXPECT_EQ(SetServiceStartType("Velmora", StartType::Automatic).code(), Code::NotFound);
  EXPECT_EQ(MarkServiceForDeletion("Velmora").code(), Code::NotFound);
  EXPECT_EQ(DeleteServiceEntry("Velmora").code(), Code::NotFound);
  bool created = false;
  // Each name is refused before anything is written. A backslash is the key separator seen in the
  // hive text, and ']' closes a key header.
  for (const char* bad : {"", "..\\Velmora", "a\\b", "a]b", "x y"}) {
    EXPECT_EQ(ReadServiceConfig(bad, config).code(), Code::InvalidName) << bad;
    EXPECT_EQ(CreateServiceEntry(bad, {}, created).code(), Code::InvalidName) << bad;
    EXPECT_EQ(DeleteServiceEntry(bad).code(), Code::InvalidName) << bad;
  }
  // Nothing was written for the refused names.
  EXPECT_FALSE(persist::ReadTextFile(registry::HiveFile(registry::HiveId::LocalMachine)).has_value());
}

// Deletes by a lower-case spelling of a name created as Velmora; the other entry must survive.
TEST_F(ServiceDatabaseTest, DeletingRemovesOnlyThatService) {
  Install("Velmora");
  Install("Other");
  ASSERT_TRUE(DeleteServiceEntry("velmora").ok());  // registry names ignore case
  EXPECT_FALSE(Installed("Velmora"));
  EXPECT_TRUE(Installed("Other"));
}

// A marked entry stays readable with markedForDeletion set. It is removed only by a call made
// while no process holds the service's pid file.
TEST_F(ServiceDatabaseTest, AMarkedEntryGoesOnlyOnceTheServiceNoLongerRuns) {
  Install("Velmora");
  Install("Other");
  ASSERT_TRUE(MarkServiceForDeletion("Velmora").ok());
  ServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_TRUE(config.markedForDeletion);
  {
    // The pid file lives in the run folder, so the folder has to exist before Acquire can create
    // the file.
    ASSERT_TRUE(machine::EnsureFolder(RunFolder(), 0755));
    PidFile running;
    // Acquire returns 0 on success; while this object holds the file, the service counts as
    // running.
    ASSERT_EQ(running.Acquire(PidFilePath("Velmora")), 0);
    // Skipped, because the pid file is held, even though the entry is marked.
    RemoveIfMarkedForDeletion("Velmora");
    EXPECT_TRUE(Installed("Velmora"));
  }
  // An entry that is not marked is left in place.
  RemoveIfMarkedForDeletion("Other");  // not marked
  EXPECT_TRUE(Installed("Other"));
  RemoveIfMarkedForDeletion("Velmora");
  EXPECT_FALSE(Installed("Velmora"));
}

}  // namespace
}  // namespace velmora::service
