#pragma once
// One of the engine's nine ordered item lists. Items keep the order in which they were loaded
// and then added; a deleted item keeps its place, invisible to every operation, until it is
// purged. All use happens under the engine lock.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "service/engine/lists/item_entry.h"
#include "service/engine/lists/list_traits.h"
#include "service/engine/records/list_codec.h"
#include "protocol/records/list_type.h"

namespace velmora::engine {

// How long a deleted item stays in its list, invisible, before the list upkeep removes it.
inline constexpr double kDeletedItemLifeSeconds = 60.0;

template <typename Record>
class ItemList {
 public:
  using Entry = ItemEntry<Record>;

  explicit ItemList(records::ListType type) : type_(type) {}

  records::ListType Type() const { return type_; }
  std::vector<Entry>& Entries() { return entries_; }
  const std::vector<Entry>& Entries() const { return entries_; }

  // Appends an entry for `record` with the next id (given to the record too, where the record
  // keeps it) and the record's interval; returns the entry.
  Entry& Append(std::shared_ptr<Record> record) {
    Entry entry;
    entry.record = std::move(record);
    entry.id = NextId();
    entry.interval = EntryInterval(*entry.record);
    if constexpr (!kIsMethod<Record>) entry.record->SetId(entry.id);
    entries_.push_back(std::move(entry));
    return entries_.back();
  }

  // The last id given; what an Append is taken back to.
  uint32_t LastId() const { return lastId_; }

  // Takes back the entry appended for `record` and the ids given since `lastId`, as if it had
  // never been appended. Entries appended after it must have been taken back first.
  void TakeBack(const Record& record, uint32_t lastId) {
    if (Entry* entry = Find(record)) entries_.erase(entries_.begin() + (entry - entries_.data()));
    lastId_ = lastId;
  }

  // The entry of `record`, deleted or not; null when it has left the list. Looked for from the
  // end, where the entries of recent adds are.
  Entry* Find(const Record& record) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->record.get() == &record) return &*it;
    }
    return nullptr;
  }

  // The first live entry the console's identifier names; null when none does.
  Entry* FindLive(uint32_t identifier) {
    for (Entry& entry : entries_) {
      if (!entry.deleted && ConsoleIdentifier(entry) == identifier) return &entry;
    }
    return nullptr;
  }

  // The list file's bytes: the count and the records of the live items, in list order.
  std::vector<uint8_t> Encode() const {
    return EncodeList(entries_, [](const Entry& entry) -> const Record* {
      return entry.deleted ? nullptr : entry.record.get();
    });
  }

  // Fills an empty list from a list file's bytes; ids are 1, 2, 3 ... in file order. Returns
  // what was wrong with the file (empty when it was read whole); its whole records are loaded.
  std::string Decode(std::span<const uint8_t> bytes) {
    std::string damage;
    for (auto& record : DecodeList<Record>(bytes, type_, &damage)) Append(std::move(record));
    return damage;
  }

  // Removes the entries marked deleted at least kDeletedItemLifeSeconds before `now`, calling
  // `onPurged` with each first. Returns whether any was removed.
  template <typename OnPurged>
  bool Purge(int64_t now, OnPurged&& onPurged) {
    bool removed = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->deleted && static_cast<double>(now - it->deletedAt) >= kDeletedItemLifeSeconds) {
        onPurged(*it);
        it = entries_.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
    return removed;
  }

 private:
  // The number of entries plus one, as the lists number their items, but never an id given
  // before in this process: after a purge the count plus one could name a live item.
  uint32_t NextId() {
    const uint32_t byCount = static_cast<uint32_t>(entries_.size()) + 1;
    lastId_ = byCount > lastId_ ? byCount : lastId_ + 1;
    return lastId_;
  }

  records::ListType type_;
  std::vector<Entry> entries_;
  uint32_t lastId_ = 0;
};

}  // namespace velmora::engine
