/*
 * Tests the lookup of a plug-in class by list and id, and the per-thread cache of plug-in objects.
 * Each test works in a fresh temporary machine root into which the test plug-ins are installed
 * from a text of lines, each naming a kind and a ProgID. A parameter table checks which listed
 * class answers a list and id. Single tests then delete or rewrite component values to show how a
 * gap in the numbering, an unregistered ProgID and a registry change affect the answer. The cache
 * test walks one cache through find, create, reuse, failed creation, removal and release.
 */
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "service/engine/binding/plugin_binding.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

using records::ListType;

// Class ids the test plug-ins are expected to have; lookups and cached objects are compared
// against them.
const com::Guid kSourceA = com::Guid::Literal("{7E570000-0000-4000-8000-000000000001}");
const com::Guid kSourceB = com::Guid::Literal("{7E570000-0000-4000-8000-000000000002}");
const com::Guid kSourceC = com::Guid::Literal("{7E570000-0000-4000-8000-000000000003}");
const com::Guid kUpdateB = com::Guid::Literal("{7E570000-0000-4000-8000-000000000012}");
const com::Guid kNotifierA = com::Guid::Literal("{7E570000-0000-4000-8000-000000000021}");

// One row of the lookup table: the plug-ins to install, the list and id to look up, and the class
// expected (GUID_NULL when none should answer); name becomes the row's test name.
struct FindCase {
  const char* name;
  const char* list;
  records::ListType listType;
  int32_t id;
  com::Guid expected;
};

class FindPluginClassCases : public ::testing::TestWithParam<FindCase> {};

// Each row installs into its own temporary root, so no row sees the plug-ins or the kept answers
// of another.
TEST_P(FindPluginClassCases, FirstListedClassAnsweringTheIdWins) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins(GetParam().list);
  EXPECT_EQ(FindPluginClass(GetParam().listType, GetParam().id), GetParam().expected);
}

// Three source, two update and one notifier plug-in, in this order; by the expectations below,
// SourceA and SourceB both answer id 1, SourceC answers 2 and UpdateB answers 2.
const char* kAll =
    "service Source TestPlugins.SourceA\nservice Source TestPlugins.SourceB\n"
    "service Source TestPlugins.SourceC\nservice Update TestPlugins.UpdateA\n"
    "service Update TestPlugins.UpdateB\nservice Notification TestPlugins.NotifierA\n";

// order_decides lists SourceB before SourceA, both answering 1, so B wins; kind_is_checked lists
// an update class as a source, and it is not found for detection though it answers 2; kIcmp has no
// plug-in list, so nothing is found.
INSTANTIATE_TEST_SUITE_P(
    Table, FindPluginClassCases,
    ::testing::Values(
        FindCase{"first_of_two_with_one_id", kAll, ListType::kIpDetection, 1, kSourceA},
        FindCase{"order_decides", "service Source TestPlugins.SourceB\nservice Source TestPlugins.SourceA\n",
                 ListType::kIpDetection, 1, kSourceB},
        FindCase{"later_class", kAll, ListType::kIpDetection, 2, kSourceC},
        FindCase{"unknown_id", kAll, ListType::kIpDetection, 9, com::GUID_NULL},
        FindCase{"update_kind", kAll, ListType::kDdns, 2, kUpdateB},
        FindCase{"notifier_kind", kAll, ListType::kNotification, 1, kNotifierA},
        FindCase{"kind_is_checked", "service Source TestPlugins.UpdateB\n", ListType::kIpDetection, 2, com::GUID_NULL},
        FindCase{"not_a_plugin_list", kAll, ListType::kIcmp, 1, com::GUID_NULL}),
    [](const auto& tc) { return tc.param.name; });

// Deleting component1 leaves component2 and component3 in place, but the search starts at 1 and
// stops at the first missing number, so neither id 1 (SourceB) nor id 2 (SourceC) is found.
TEST(FindPluginClass, AGapInTheNumberingEndsTheList) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins(kAll);
  registry::Key key;
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::LocalMachine, ComponentListKey(ListType::kIpDetection), key).ok());
  ASSERT_TRUE(key.DeleteValue("component1").ok());
  // component2 (SourceB, id 1) is still there but is never reached.
  EXPECT_EQ(FindPluginClass(ListType::kIpDetection, 1), com::GUID_NULL);
  EXPECT_EQ(FindPluginClass(ListType::kIpDetection, 2), com::GUID_NULL);
}

// component1 now names a ProgID that is not registered; the search goes on to component2, SourceB,
// which answers id 1.
TEST(FindPluginClass, AnUnregisteredProgIdIsSkipped) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins(kAll);
  registry::Key key;
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::LocalMachine, ComponentListKey(ListType::kIpDetection), key).ok());
  ASSERT_TRUE(key.SetString("component1", "TestPlugins.Missing").ok());
  EXPECT_EQ(FindPluginClass(ListType::kIpDetection, 1), kSourceB);
}

// An answer, found or not, is kept only while the registry stays as it was: each change of the
// plug-in lists is seen by the next lookup.
TEST(FindPluginClass, AnAnswerHoldsUntilTheRegistryChanges) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins(kAll);
  EXPECT_EQ(FindPluginClass(ListType::kDdns, 2), kUpdateB);
  EXPECT_EQ(FindPluginClass(ListType::kDdns, 2), kUpdateB);
  registry::Key key;
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::LocalMachine, ComponentListKey(ListType::kDdns), key).ok());
  ASSERT_TRUE(key.DeleteValue("component2").ok());
  // With component2 gone only UpdateA is listed, which does not answer 2; that not-found answer
  // holds until component2 is written back.
  EXPECT_EQ(FindPluginClass(ListType::kDdns, 2), com::GUID_NULL);
  EXPECT_EQ(FindPluginClass(ListType::kDdns, 2), com::GUID_NULL);
  ASSERT_TRUE(key.SetString("component2", "TestPlugins.UpdateB").ok());
  EXPECT_EQ(FindPluginClass(ListType::kDdns, 2), kUpdateB);
}

// Without InstallTestPlugins the root has no component-list key at all; the lookup answers
// GUID_NULL rather than failing.
TEST(FindPluginClass, NoKeyFindsNothing) {
  testing::TempMachineRoot root;
  EXPECT_EQ(FindPluginClass(ListType::kDdns, 1), com::GUID_NULL);
}

// GetOrCreate hands back the same object for a class until Remove; an unknown class yields null
// and leaves Size as it was; Remove is true only for the first call.
TEST(PluginInstanceCache, KeepsOneObjectPerClassUntilRemoved) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins(kAll);
  PluginInstanceCache<plugins::IIPSource> cache;
  EXPECT_EQ(cache.Find(kSourceA), nullptr);
  plugins::IIPSource* first = cache.GetOrCreate(kSourceA);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.GetOrCreate(kSourceA), first);
  EXPECT_EQ(cache.Find(kSourceA), first);
  ASSERT_NE(cache.GetOrCreate(kSourceC), nullptr);
  EXPECT_EQ(cache.Size(), 2u);
  // No test plug-in has this class id, so creation fails.
  EXPECT_EQ(cache.GetOrCreate(com::Guid::Literal("{7E570000-0000-4000-8000-0000000000FF}")), nullptr);
  EXPECT_EQ(cache.Size(), 2u);  // a failed creation caches nothing
  EXPECT_TRUE(cache.Remove(kSourceA));
  EXPECT_FALSE(cache.Remove(kSourceA));
  EXPECT_EQ(cache.Find(kSourceA), nullptr);
  cache.ReleaseAll();
  EXPECT_EQ(cache.Size(), 0u);
}

}  // namespace
}  // namespace velmora::engine
