// Reads arbitrary bytes as either settings record of the Source library: no read may leave the
// input, and a record that reads must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plugins/source/settings/local_settings.h"
#include "plugins/source/settings/snmp_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::source;
  const std::span<const uint8_t> bytes(data, size);
  if (const auto local = ReadLocalSettings(bytes)) {
    const auto again = ReadLocalSettings(WriteLocalSettings(*local));
    if (!again || !(*again == *local)) __builtin_trap();
  }
  if (const auto snmp = ReadSnmpSettings(bytes)) {
    const auto again = ReadSnmpSettings(WriteSnmpSettings(*snmp));
    if (!again || !(*again == *snmp)) __builtin_trap();
  }
  return 0;
}
