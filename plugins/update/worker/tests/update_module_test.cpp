// Update.so as the installation registers it: every class it holds is created by its ProgID and
// answers its plug-in id, and the list file offers the thirteen providers in plug-in id order.
#include <gtest/gtest.h>

#include <numeric>

#include "plugins/update/update_classes.h"
#include "testsupport/provider_server/provider_module_checks.h"
#include "testsupport/temp_root.h"

namespace velmora::update {
namespace {

TEST(UpdateListFile, OffersTheWorkersAndViewsInPluginIdOrder) {
  testing::ExpectListFileOffersPairs(UPDATE_COMPONENT_LIST, kLibraryName, kProviderPairs);
  EXPECT_EQ(kProviderPairs[0].id, 1);
  EXPECT_EQ(std::size(kProviderPairs), 13u);
}

TEST(UpdateModule, RegisteredWorkersAreListedInOrderAndAnswerTheirIds) {
  testing::TempMachineRoot root;
  const auto ids = testing::ExpectModuleListsItsWorkers("Update.so", UPDATE_COMPONENT_LIST, kLibraryName, kProviderPairs);
  std::vector<int32_t> every(13);
  std::iota(every.begin(), every.end(), 1);
  EXPECT_EQ(ids, every) << "every worker of the list";
}

}  // namespace
}  // namespace velmora::update
