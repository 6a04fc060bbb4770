#pragma once
// The last address each IP detection method found, keyed by the method's id, kept in Cache.ip
// in the Data folder.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

struct IpCacheEntry {
  std::string address;
  uint32_t methodId = 0;
  bool operator==(const IpCacheEntry&) const = default;
};

// Cache.ip: a u32 count, then per entry the u32 method id, an i32 length and the address text
// without its terminating zero. Longest address text the reader takes.
inline constexpr size_t kMaxCachedAddressLength = 20;

std::vector<uint8_t> EncodeIpCache(const std::vector<IpCacheEntry>& entries);
// Entries as the bytes hold them, in order. Reading stops at the first entry that is not whole
// (nothing is invented); an entry whose address is longer than the reader takes is skipped.
std::vector<IpCacheEntry> DecodeIpCache(std::span<const uint8_t> bytes);

class IpCache {
 public:
  explicit IpCache(std::string dataFolder) : path_(std::move(dataFolder) + "Cache.ip") {}

  // Replaces or appends; always marks the cache dirty.
  void Set(uint32_t methodId, const std::string& address);
  // The cached address; empty when there is none.
  std::string Lookup(uint32_t methodId);
  bool Remove(uint32_t methodId);
  bool IsDirty();
  // Reads Cache.ip; answers the log line that says why, when the file is there and was not read.
  std::string Load();
  // Writes Cache.ip whole and atomically; the dirty flag is cleared only when that worked.
  bool Save();
  std::vector<IpCacheEntry> Entries();

 private:
  void SetLocked(uint32_t methodId, const std::string& address);

  std::string path_;
  std::vector<IpCacheEntry> entries_;
  SyncMutex mutex_;
  bool dirty_ = false;
};

}  // namespace velmora::engine
