/*
 * Reads and writes the web-page source's record, which is just the i16 row id.
 */
#include "plugins/source/settings/remote_settings.h"

#include "plugins/common/settings_record.h"

namespace velmora::source {

std::optional<int16_t> ReadRemoteSettings(std::span<const uint8_t> record) {
  plugins::SettingsReader r(record);
  int16_t rowId = 0;
  // A record shorter than 2 bytes reads as nullopt. Bytes after the first two are ignored.
  if (!r.I16(rowId)) return std::nullopt;
  return rowId;
}

std::vector<uint8_t> WriteRemoteSettings(int16_t rowId) {
  plugins::SettingsWriter w;
  w.I16(rowId);
  return w.Take();
}

}  // namespace velmora::source
