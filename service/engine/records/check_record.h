#pragma once
// What the three live check records share: the accessors of the check workers and the lists
// over the check header.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "protocol/records/check_header.h"
#include "service/engine/records/item_record.h"

namespace velmora::engine {

// Base of IcmpCheck, HttpCheck and GreetingCheck. `Fields` has a `check` header and a `Target()`
// (the host, or the URL of an HTTP check).
template <typename FieldsT>
class CheckRecord : public ItemRecord<FieldsT> {
 public:
  using Fields = FieldsT;

  // The list the check belongs to; it selects the fail-over key's addend.
  records::ListType List() const { return list_; }

  uint32_t GetId() const {
    return Header([](const records::CheckHeader& h) { return h.id; });
  }
  void SetId(uint32_t id) {
    Update([&](records::CheckHeader& h) { h.id = id; });
  }
  // Minutes.
  int32_t GetInterval() const {
    return Header([](const records::CheckHeader& h) { return h.interval; });
  }
  uint32_t GetStatus() const {
    return Header([](const records::CheckHeader& h) { return h.status; });
  }
  void SetStatus(uint32_t status) {
    Update([&](records::CheckHeader& h) { h.status = status; });
  }
  bool IsPaused() const {
    return Header([](const records::CheckHeader& h) { return h.paused != 0; });
  }
  bool GetFailoverTrigger() const {
    return Header([](const records::CheckHeader& h) { return h.failoverTrigger != 0; });
  }
  uint32_t GetFailoverKey() const {
    return Header([](const records::CheckHeader& h) { return h.failoverKey; });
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

  // Counts one more run in a row that could not be made and answers how many there are now; a
  // run that could be made sets the count back to 0. The count lives only in memory.
  uint32_t CountRunNotMade() {
    return this->WithFields([&](Fields&) { return ++runsNotMade_; });
  }
  void ClearRunsNotMade() {
    this->WithFields([&](Fields&) { runsNotMade_ = 0; });
  }

 protected:
  CheckRecord(records::ListType list, Fields fields) : ItemRecord<FieldsT>(std::move(fields)), list_(list) {}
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

  const records::ListType list_;
  uint32_t runsNotMade_ = 0;  // guarded by the record's lock
};

}  // namespace velmora::engine
