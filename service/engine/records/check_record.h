#pragma once
// What the three check record types share: the first seven fields of their layout and the
// accessors of the check workers and the lists.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "service/engine/records/failover_key.h"
#include "service/engine/records/item_record.h"
#include "service/engine/records/list_type.h"
#include "service/engine/records/record_ids.h"

namespace velmora::records {

struct CheckHeader {
  uint32_t reserved = 2;             // carried unchanged
  uint32_t id = kNoId;               // given by the list
  int32_t interval = 1;              // minutes between scheduled runs
  uint32_t status = kCheckNoResult;  // kCheckNoResult, kCheckOk or kCheckFailed
  uint8_t failoverTrigger = 0;       // 1: a failure counts toward a fail-over
  uint8_t paused = 0;                // 1: neither scheduled nor run
  uint32_t failoverKey = 0;          // FailoverKeyFor(target, list)

  bool operator==(const CheckHeader&) const = default;
};

// The header's fields in layout order, on a FieldReader or a FieldWriter.
template <typename Header, typename Stream>
void CheckHeaderLayout(Header& header, Stream& stream) {
  stream.Field(header.reserved)
      .Field(header.id)
      .Field(header.interval)
      .Field(header.status)
      .Field(header.failoverTrigger)
      .Field(header.paused)
      .Field(header.failoverKey);
}

// Base of IcmpCheck, HttpCheck and GreetingCheck. `Fields` has a `check` header and a `Target()`
// (the host, or the URL of an HTTP check).
template <typename FieldsT>
class CheckRecord : public ItemRecord<FieldsT> {
 public:
  using Fields = FieldsT;

  // The list the check belongs to; it selects the fail-over key's addend.
  ListType List() const { return list_; }

  uint32_t GetId() const {
    return Header([](const CheckHeader& h) { return h.id; });
  }
  void SetId(uint32_t id) {
    Update([&](CheckHeader& h) { h.id = id; });
  }
  // Minutes.
  int32_t GetInterval() const {
    return Header([](const CheckHeader& h) { return h.interval; });
  }
  uint32_t GetStatus() const {
    return Header([](const CheckHeader& h) { return h.status; });
  }
  void SetStatus(uint32_t status) {
    Update([&](CheckHeader& h) { h.status = status; });
  }
  bool IsPaused() const {
    return Header([](const CheckHeader& h) { return h.paused != 0; });
  }
  bool GetFailoverTrigger() const {
    return Header([](const CheckHeader& h) { return h.failoverTrigger != 0; });
  }
  uint32_t GetFailoverKey() const {
    return Header([](const CheckHeader& h) { return h.failoverKey; });
  }

  // Stores the key computed from the target, replacing whatever key the record held, and
  // returns it.
  uint32_t ComputeFailoverKey() {
    return this->WithFields([&](Fields& fields) {
      fields.check.failoverKey = FailoverKeyFor(fields.Target(), list_);
      return fields.check.failoverKey;
    });
  }

  // The target text without its terminating zero; nothing when it holds no bytes.
  std::optional<std::string> CopyTarget() const {
    return this->WithFields([](const Fields& fields) { return fields.Target().CopyText(); });
  }

 protected:
  CheckRecord(ListType list, Fields fields) : ItemRecord<FieldsT>(std::move(fields)), list_(list) {}
  ~CheckRecord() = default;

 private:
  template <typename Fn>
  auto Header(Fn fn) const {
    return this->WithFields([&](const Fields& fields) { return fn(fields.check); });
  }
  template <typename Fn>
  void Update(Fn fn) {
    this->WithFields([&](Fields& fields) { fn(fields.check); });
  }

  const ListType list_;
};

}  // namespace velmora::records
