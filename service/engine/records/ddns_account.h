#pragma once
// An account of list 8 at a dynamic-DNS provider, updated through an update plug-in.

#include <cstdint>
#include <string_view>

#include "protocol/records/ddns_account_fields.h"
#include "service/engine/records/plugin_item_record.h"

namespace velmora::engine {

class DdnsAccount : public PluginItemRecord<records::DdnsAccountFields> {
 public:
  explicit DdnsAccount(Fields fields = {}) : PluginItemRecord(std::move(fields)) {}

  uint32_t GetId() const;
  void SetId(uint32_t id);
  uint32_t GetMethodId() const;
  uint32_t GetStatus() const;
  void SetStatus(uint32_t status);
  bool IsUpdateEnabled() const;
  void SetUpdateEnabled(bool enabled);

  // When `limit` is above 0 and the retry counter below it, counts one more retry and answers
  // true; otherwise changes nothing and answers false. The counter lives only in memory.
  bool IncrementRetry(int32_t limit);
  void ResetRetry();

  // True when the name holds bytes and they are exactly `text` and a terminating zero (case
  // counts).
  bool NameEquals(std::string_view text) const;

 private:
  uint32_t retryCount_ = 0;  // guarded by the record's lock
};

}  // namespace velmora::engine
