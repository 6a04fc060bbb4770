// Solvane.so as the installation registers it: every worker it holds is created by its ProgIDs and
// answers its plug-in id, and the list file offers the library's providers in plug-in id order.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/solvane/solvane_classes.h"
#include "testsupport/provider_server/provider_module_checks.h"
#include "testsupport/temp_root.h"

namespace velmora::solvane {
namespace {

// The providers that update over plain HTTP.
constexpr int32_t kHttpProviderIds[] = {plugins::kBLRF, plugins::kWWDNS, plugins::kDtDNS, plugins::kStaticCling,
                                       plugins::kNoIP, plugins::kRimu};
// The providers that update over DNS or line protocols.
constexpr int32_t kOtherProviderIds[] = {plugins::kDomain, plugins::kOds};

TEST(SolvaneListFile, OffersTheWorkersAndViewsInPluginIdOrder) {
  testing::ExpectListFileOffersPairs(SOLVANE_COMPONENT_LIST, kLibraryName, kProviderPairs);
}

TEST(SolvaneModule, RegisteredWorkersAreListedInOrderAndAnswerTheirIds) {
  testing::TempMachineRoot root;
  const auto ids = testing::ExpectModuleListsItsWorkers("Solvane.so", SOLVANE_COMPONENT_LIST, kLibraryName, kProviderPairs);
  // The plain-HTTP providers are among them.
  for (const int32_t id : kHttpProviderIds) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  }
  for (const int32_t id : kOtherProviderIds) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  }
}

}  // namespace
}  // namespace velmora::solvane
