/*
 * Exercises the service status file. A written status reads back equal and lives at
 * run/velmora/<name>.status under the machine root. A service never written has no status, and
 * names are checked before they become part of a path.
 */
#include <gtest/gtest.h>

#include "platform/service/service_status.h"
#include "testsupport/temp_root.h"

namespace velmora::service {
namespace {

TEST(ServiceStatus, RoundTripsThroughTheStatusFile) {
  testing::TempMachineRoot root;
  const ServiceStatus status{ServiceState::StopPending, 3, 15000, 4242};
  ASSERT_TRUE(WriteServiceStatus("Velmora", status));
  EXPECT_EQ(ReadServiceStatus("Velmora"), status);
  EXPECT_EQ(StatusFilePath("Velmora"), root.path() + "/run/velmora/Velmora.status");
  EXPECT_FALSE(ReadServiceStatus("Other").has_value());
}

TEST(ServiceStatus, NamesAreCheckedBeforeUseInPaths) {
  // Dots, '-' and '_' may appear inside a name. A leading dot, '/', '..', spaces, ';' and
  // backslashes are refused.
  for (const char* good : {"Velmora", "my-service_2.x"}) EXPECT_TRUE(IsValidServiceName(good)) << good;
  for (const char* bad : {"", "../etc", "a/b", ".hidden", "sp ace", "semi;colon", "back\\slash"})
    EXPECT_FALSE(IsValidServiceName(bad)) << bad;
  testing::TempMachineRoot root;
  // WriteServiceStatus refuses an invalid name and returns false.
  EXPECT_FALSE(WriteServiceStatus("../escape", {}));
}

}  // namespace
}  // namespace velmora::service
