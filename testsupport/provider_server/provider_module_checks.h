#pragma once
// Checks of an update provider library's worker module as the installation registers it: its
// list file and the plug-in list that the module's registered workers make.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/common/plugin_ids.h"

namespace velmora::testing {

// Checks that the list file offers every pair of `pairs` as an Update provider, the workers for
// the service and the views for the console, each side in the order of `pairs`, and that
// `pairs` are in PluginId order.
void ExpectListFileOffersPairs(const std::string& listFile, std::string_view library,
                               std::span<const plugins::ProviderPair> pairs);

// Registers the module (a file of the build's module folder) and writes the plug-in lists from
// the list file, as the installation does. Then checks that the service's Update list holds
// exactly the workers of `pairs` that the module registered, in PluginId order, each created by
// both its ProgIDs and answering its id, and that no view is registered by the worker module.
// Returns the ids of the listed workers.
std::vector<int32_t> ExpectModuleListsItsWorkers(const std::string& module, const std::string& listFile,
                                                 std::string_view library,
                                                 std::span<const plugins::ProviderPair> pairs);

}  // namespace velmora::testing
