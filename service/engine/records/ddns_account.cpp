/*
 * Implements the DdnsAccount accessors; each runs a lambda through WithFields, reading or writing
 * the stored fields or the in-memory retry counter under the record's lock.
 */
#include "service/engine/records/ddns_account.h"

#include <algorithm>

namespace velmora::engine {

uint32_t DdnsAccount::GetId() const {
  return WithFields([](const Fields& fields) { return fields.id; });
}

void DdnsAccount::SetId(uint32_t id) {
  WithFields([&](Fields& fields) { fields.id = id; });
}

uint32_t DdnsAccount::GetMethodId() const {
  return WithFields([](const Fields& fields) { return fields.methodId; });
}

uint32_t DdnsAccount::GetStatus() const {
  return WithFields([](const Fields& fields) { return fields.status; });
}

void DdnsAccount::SetStatus(uint32_t status) {
  WithFields([&](Fields& fields) { fields.status = status; });
}

bool DdnsAccount::IsUpdateEnabled() const {
  return WithFields([](const Fields& fields) { return fields.updateEnabled != 0; });
}

void DdnsAccount::SetUpdateEnabled(bool enabled) {
  WithFields([&](Fields& fields) { fields.updateEnabled = enabled ? 1 : 0; });
}

bool DdnsAccount::IncrementRetry(int32_t limit) {
  return WithFields([&](Fields&) {
    // With limit 3 the counter rises to 3 and the fourth call answers false; a limit of 0 or below
    // never counts.
    if (limit <= 0 || retryCount_ >= static_cast<uint32_t>(limit)) return false;
    ++retryCount_;
    return true;
  });
}

void DdnsAccount::ResetRetry() {
  WithFields([&](Fields&) { retryCount_ = 0; });
}

bool DdnsAccount::NameEquals(std::string_view text) const {
  return WithFields([&](const Fields& fields) {
    const auto name = fields.name.Bytes();
    // For text "abc" the name must hold exactly four bytes, the last of them the zero.
    if (!fields.name.HasBytes() || name.size() != text.size() + 1) return false;
    // Chars compare as unsigned bytes, so values above 127 match what is stored.
    return std::equal(text.begin(), text.end(), name.begin(),
                      [](char c, uint8_t byte) { return static_cast<uint8_t>(c) == byte; }) &&
           name.back() == 0;
  });
}

}  // namespace velmora::engine
