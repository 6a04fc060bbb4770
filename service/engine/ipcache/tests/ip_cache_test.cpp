/*
 * Checks Cache.ip's byte layout against a fixed image, the decoder on files that are cut short or
 * damaged, and IpCache's set, lookup, remove, dirty flag, load and save against files in a
 * temporary root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/persist/atomic_file.h"
#include "service/engine/ipcache/ip_cache.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kGolden = {2, 0, 0, 0,                                                  // count
                       1, 0, 0, 0, 7, 0, 0, 0, '1', '.', '2', '.', '3', '.', '4',  // id 1
                       3, 0, 0, 0, 0, 0, 0, 0};                                    // id 3, empty

TEST(IpCacheFile, GoldenBytesRoundTrip) {
  const std::vector<IpCacheEntry> entries = {{"1.2.3.4", 1}, {"", 3}};
  EXPECT_EQ(EncodeIpCache(entries), kGolden);
  EXPECT_EQ(DecodeIpCache(kGolden), entries);
}

// A file cut anywhere gives the entries it holds whole, never an invented one.
TEST(IpCacheFile, CutAnywhereKeepsOnlyWholeEntries) {
  for (size_t cut = 0; cut <= kGolden.size(); ++cut) {
    const auto entries = DecodeIpCache(Bytes(kGolden.begin(), kGolden.begin() + static_cast<long>(cut)));
    // The first entry ends at byte 19 (4 count + 4 id + 4 length + 7 text) and the second at 27
    // (19 + 4 id + 4 zero length); any cut inside an entry drops it.
    const size_t expected = cut >= 27 ? 2 : cut >= 19 ? 1 : 0;
    ASSERT_EQ(entries.size(), expected) << "cut at " << cut;
    if (expected) {
      EXPECT_EQ(entries[0], (IpCacheEntry{"1.2.3.4", 1}));
    }
  }
}

TEST(IpCacheFile, DamagedLengthsAndCountsAreBounded) {
  // A count far above what follows, a length past the end, an over-long address.
  Bytes b = {0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0, 0x10, 0, 0, 0, 'x'};
  // The entry claims 16 address bytes but only one follows, so ReadString fails and nothing is
  // kept despite the huge count.
  EXPECT_TRUE(DecodeIpCache(b).empty());
  // 25 bytes exceeds kMaxCachedAddressLength (20), so this entry is read past and skipped.
  Bytes longAddress = {2, 0, 0, 0, 1, 0, 0, 0, 25, 0, 0, 0};
  longAddress.insert(longAddress.end(), 25, 'a');
  // The second entry has id 2 and a length of 5, followed by the text 5.6.7.
  for (int x : {2, 0, 0, 0, 5, 0, 0, 0, int{'5'}, int{'.'}, int{'6'}, int{'.'}, int{'7'}})
    longAddress.push_back(static_cast<uint8_t>(x));
  const auto entries = DecodeIpCache(longAddress);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (IpCacheEntry{"5.6.7", 2}));
}

TEST(IpCache, SetLookupRemoveAndDirtyFlag) {
  testing::TempMachineRoot root;
  IpCache cache(root.path() + "/");
  EXPECT_EQ(cache.Lookup(9), "");
  // A Remove that finds nothing leaves a new cache clean.
  EXPECT_FALSE(cache.Remove(9));
  EXPECT_FALSE(cache.IsDirty());
  cache.Set(2, "10.0.0.1");
  cache.Set(1, "10.0.0.2");
  // A second Set of id 2 replaces its address in place, so id 2 stays first.
  cache.Set(2, "10.0.0.3");
  EXPECT_EQ(cache.Entries(), (std::vector<IpCacheEntry>{{"10.0.0.3", 2}, {"10.0.0.2", 1}}));
  ASSERT_TRUE(cache.Save());
  EXPECT_FALSE(cache.IsDirty());
  cache.Set(1, "10.0.0.2");  // the same address again still marks the cache dirty
  EXPECT_TRUE(cache.IsDirty());
  EXPECT_TRUE(cache.Remove(2));
  EXPECT_EQ(cache.Lookup(2), "");
}

TEST(IpCache, LoadOfDuplicateIdsKeepsTheLaterAddressAndMarksDirty) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/Cache.ip";
  // Load passes both entries through SetLocked, so the second replaces the first's address.
  ASSERT_TRUE(persist::WriteFileAtomic(path, EncodeIpCache({{"1.1.1.1", 5}, {"2.2.2.2", 5}})));
  IpCache cache(root.path() + "/");
  cache.Load();
  EXPECT_EQ(cache.Entries(), (std::vector<IpCacheEntry>{{"2.2.2.2", 5}}));
  EXPECT_TRUE(cache.IsDirty());
  ASSERT_TRUE(cache.Save());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Save creates the file with mode 0600, so only the owner's bits are set.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IpCache, MissingOrTinyFileGivesAnEmptyCleanCache) {
  testing::TempMachineRoot root;
  IpCache missing(root.path() + "/");
  missing.Load();
  EXPECT_TRUE(missing.Entries().empty());
  EXPECT_FALSE(missing.IsDirty());
  // One byte is under the two DecodeIpCache needs, so the cache stays empty.
  ASSERT_TRUE(persist::WriteFileAtomic(root.path() + "/Cache.ip", std::string("\x01")));
  IpCache tiny(root.path() + "/");
  tiny.Load();
  EXPECT_TRUE(tiny.Entries().empty());
}

}  // namespace
}  // namespace velmora::engine
