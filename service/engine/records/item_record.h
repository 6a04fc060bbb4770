#pragma once
// The shape shared by the six item record types: the stored fields as a plain value (`Fields`,
// which the console edits directly) guarded by the record's own lock. Records are meant to be
// held through std::shared_ptr, so that a queued job keeps the record it refers to alive after
// its item left the list. Every accessor takes the lock, copies a value in or out and releases
// it; no other lock is taken while it is held.

#include <cstddef>
#include <utility>

#include "platform/persist/le_writer.h"
#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

namespace detail {
// The fields' own records::EncodedSize, found next to their type.
template <typename Fields>
size_t EncodedSizeOf(const Fields& fields) {
  return EncodedSize(fields);
}
}  // namespace detail

template <typename FieldsT>
class ItemRecord {
 public:
  using Fields = FieldsT;

  ItemRecord(const ItemRecord&) = delete;
  ItemRecord& operator=(const ItemRecord&) = delete;

  // A copy of the stored fields, taken in one step.
  Fields Snapshot() const {
    return WithFields([](const Fields& fields) { return fields; });
  }

  // Takes every stored field from `fields`, in one step. What lives only in memory (a retry
  // counter) stays; MethodRecord also marks the method changed.
  void Replace(Fields fields) {
    WithFields([&](Fields& stored) { stored = std::move(fields); });
  }

  // Writes the stored fields in their layout.
  void Write(persist::LeWriter& writer) const {
    WithFields([&](const Fields& fields) { WriteFields(writer, fields); });
  }

  // The number of bytes Write writes now.
  size_t EncodedSize() const {
    return WithFields([](const Fields& fields) { return detail::EncodedSizeOf(fields); });
  }

 protected:
  explicit ItemRecord(Fields fields) : fields_(std::move(fields)) {}
  ~ItemRecord() = default;

  // Runs `fn` on the fields under the record's lock and returns what it returns (by value).
  template <typename Fn>
  auto WithFields(Fn&& fn) const {
    engine::ScopedLock lock(mutex_);
    return std::forward<Fn>(fn)(std::as_const(fields_));
  }
  template <typename Fn>
  auto WithFields(Fn&& fn) {
    engine::ScopedLock lock(mutex_);
    return std::forward<Fn>(fn)(fields_);
  }

 private:
  mutable engine::SyncMutex mutex_;
  Fields fields_;
};

}  // namespace velmora::engine
