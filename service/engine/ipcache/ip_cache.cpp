/*
 * Keeps the last address each detection method found in a vector guarded by one mutex, and moves
 * it to and from Cache.ip. EncodeIpCache and DecodeIpCache turn the vector into the file's bytes
 * and back. Load feeds each decoded entry through SetLocked, and Save writes the encoded entries
 * atomically with mode 0600. Set, Remove and Load mark the cache dirty, and only a Save that
 * worked clears it.
 */
#include "service/engine/ipcache/ip_cache.h"

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "service/engine/settings/damaged_data_file.h"

namespace velmora::engine {

namespace {

// A Cache.ip larger than this is not read but set aside as a damaged one: it holds an address
// per detection method, and 10 000 methods take well under 1 MiB.
constexpr size_t kMaxIpCacheFileBytes = size_t{16} * 1024 * 1024;

}  // namespace

std::vector<uint8_t> EncodeIpCache(const std::vector<IpCacheEntry>& entries) {
  persist::LeWriter w;
  w.WriteU32(static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    w.WriteU32(e.methodId);
    w.WriteString(e.address);
  }
  return w.Take();
}

std::vector<IpCacheEntry> DecodeIpCache(std::span<const uint8_t> bytes) {
  std::vector<IpCacheEntry> entries;
  // Fewer than 2 bytes give no entries; a count cut short fails ReadU32 and also gives none.
  if (bytes.size() < 2) return entries;
  persist::LeReader r(bytes);
  uint32_t count = 0;
  if (!r.ReadU32(count)) return entries;
  // The count only bounds the loop, so a damaged count far above what follows ends at the first
  // failed read.
  for (uint32_t i = 0; i < count; ++i) {
    IpCacheEntry entry;
    std::string address;
    if (!r.ReadU32(entry.methodId) || !r.ReadString(address)) break;
    // The over-long address has already been read, so decoding goes on at the next entry.
    if (address.size() > kMaxCachedAddressLength) continue;
    entry.address = std::move(address);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void IpCache::SetLocked(uint32_t methodId, const std::string& address) {
  dirty_ = true;
  for (auto& e : entries_) {
    if (e.methodId == methodId) {
      e.address = address;
      return;
    }
  }
  // New ids go at the end, so the entries keep the order of each id's first Set.
  entries_.push_back({address, methodId});
}

void IpCache::Set(uint32_t methodId, const std::string& address) {
  ScopedLock lock(mutex_);
  SetLocked(methodId, address);
}

std::string IpCache::Lookup(uint32_t methodId) {
  ScopedLock lock(mutex_);
  for (const auto& e : entries_)
    if (e.methodId == methodId) return e.address;
  return {};
}

bool IpCache::Remove(uint32_t methodId) {
  ScopedLock lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->methodId == methodId) {
      entries_.erase(it);
      dirty_ = true;
      return true;
    }
  }
  return false;
}

bool IpCache::IsDirty() {
  ScopedLock lock(mutex_);
  return dirty_;
}

std::string IpCache::Load() {
  std::string unread;
  const auto bytes = ReadDataFile(path_, kMaxIpCacheFileBytes, unread);
  // When ReadDataFile gives no bytes, the entries and the dirty flag stay as they were and its
  // reason is answered.
  if (!bytes) return unread;
  ScopedLock lock(mutex_);
  // Set marks the cache dirty, so a loaded file is written again at the next save tick.
  for (const auto& e : DecodeIpCache(*bytes)) SetLocked(e.methodId, e.address);
  return {};
}

bool IpCache::Save() {
  ScopedLock lock(mutex_);
  // The lock spans encoding and clearing dirty_, so no Set in between can be lost from the next
  // save.
  if (!persist::WriteFileAtomic(path_, EncodeIpCache(entries_), 0600)) return false;
  dirty_ = false;
  return true;
}

std::vector<IpCacheEntry> IpCache::Entries() {
  ScopedLock lock(mutex_);
  return entries_;
}

}  // namespace velmora::engine
