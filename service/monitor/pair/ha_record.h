#pragma once
// What the two high-availability records the service keeps share: their stored fields behind the
// record's own mutex, a dirty flag that setters raise and writing clears, and the fields' bytes
// read and written with the record's layout.

#include <cstdint>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/persist/le_writer.h"
#include "protocol/ha/ha_records.h"

namespace velmora::pair {

template <typename FieldsT, FieldsT (*ReadFields)(std::span<const uint8_t>),
          void (*WriteFields)(persist::LeWriter&, const FieldsT&)>
class HaRecord {
 public:
  // Replaces the stored fields by those read from `bytes`. A record whose counts ask for more
  // memory than there is reads as the defaults.
  void Read(std::span<const uint8_t> bytes) {
    Lock lock(mutex_);
    try {
      fields_ = ReadFields(bytes);
    } catch (const std::bad_alloc&) {
      fields_ = FieldsT{};
    }
  }

  // The record's bytes; clears the dirty flag.
  std::vector<uint8_t> Write() {
    Lock lock(mutex_);
    persist::LeWriter w;
    WriteFields(w, fields_);
    dirty_ = false;
    return w.Take();
  }

  bool IsDirty() const {
    Lock lock(mutex_);
    return dirty_;
  }
  // A write that did not reach the file.
  void MarkDirty() {
    Lock lock(mutex_);
    dirty_ = true;
  }

  FieldsT Fields() const {
    Lock lock(mutex_);
    return fields_;
  }
  // Marks the record dirty; the reserved byte is kept 0.
  void SetFields(const FieldsT& fields) {
    Lock lock(mutex_);
    fields_ = fields;
    fields_.reserved = 0;
    dirty_ = true;
  }

  // The interface MAC text; false when it is empty.
  bool GetInterfaceMac(std::string& mac) const {
    Lock lock(mutex_);
    const std::string text = ha::FieldText(fields_.interfaceMac);
    if (text.empty()) return false;
    mac = text;
    return true;
  }

 protected:
  using Lock = std::lock_guard<std::mutex>;

  // The stored fields to their defaults, not dirty; the caller holds the lock.
  void ResetStored() {
    fields_ = FieldsT{};
    dirty_ = false;
  }

  mutable std::mutex mutex_;
  FieldsT fields_;
  bool dirty_ = false;
};

}  // namespace velmora::pair
