/*
 * Checks that each method of the Config COM object returns E_FAIL. Its out parameters start with
 * sentinel values, so any write to them would show.
 */
#include <gtest/gtest.h>

#include "service/engine/core/config_object.h"

namespace velmora::engine {
namespace {

TEST(Config, EveryMethodFailsAndLeavesOutParametersAlone) {
  com::ComPtr<IConfig> config;
  ASSERT_EQ(com::CreateComObject<Config>(IConfig::kIid, config.PutVoid()), com::S_OK);
  int16_t flag = 77;
  com::BSTR text = "untouched";
  EXPECT_EQ(config->StopUpd(), com::E_FAIL);
  EXPECT_EQ(config->StartUpd(), com::E_FAIL);
  EXPECT_EQ(config->IsUpdating(&flag), com::E_FAIL);
  EXPECT_EQ(config->QueryAccounts(&text), com::E_FAIL);
  EXPECT_EQ(config->StartUpdDomain(1), com::E_FAIL);
  EXPECT_EQ(config->StopUpdDomain(1), com::E_FAIL);
  EXPECT_EQ(config->IsDomainUpdating(1, &flag), com::E_FAIL);
  EXPECT_EQ(config->ForceUpd(1), com::E_FAIL);
  EXPECT_EQ(config->QueryDetMethods(&text), com::E_FAIL);
  // Both sentinels are unchanged, so no method wrote its out parameter, even on failure.
  EXPECT_EQ(flag, 77);
  EXPECT_EQ(text, "untouched");
}

}  // namespace
}  // namespace velmora::engine
