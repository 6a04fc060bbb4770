// Reads arbitrary bytes as a .pcf text and as each settings record of the Update library: no read
// may leave the input; settings that were read must write back to a form that reads the same.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/settings/generic_settings.h"
#include "plugins/update/settings/pcf_file.h"
#include "plugins/update/settings/url_credentials_settings.h"

namespace {

using namespace velmora;

template <typename S, typename Read, typename Write>
void RoundTrip(std::span<const uint8_t> bytes, Read read, Write write) {
  plugins::SettingsReader r(bytes);
  S settings;
  if (!read(r, settings)) return;
  plugins::SettingsWriter w;
  write(w, settings);
  const std::vector<uint8_t> again = w.Take();
  plugins::SettingsReader r2(again);
  S back;
  if (!read(r2, back) || !(back == settings)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::update;
  // A parsed text's values hold no ";" and no blanks at their ends, so its written form reads the same.
  if (const auto pcf = ReadPcf(std::string_view(reinterpret_cast<const char*>(data), size))) {
    if (ReadPcf(WritePcf(*pcf)) != pcf) __builtin_trap();
  }
  const std::span<const uint8_t> bytes(data, size);
  for (DynDnsSystem system : {DynDnsSystem::Custom, DynDnsSystem::Static, DynDnsSystem::Dynamic}) {
    RoundTrip<DynDnsSettings>(
        bytes, [system](auto& r, auto& s) { return ReadDynDnsSettings(r, system, s); },
        [system](auto& w, const auto& s) { WriteDynDnsSettings(w, system, s); });
  }
  for (bool ttl : {false, true}) {
    RoundTrip<IdListSettings>(
        bytes, [ttl](auto& r, auto& s) { return ReadIdListSettings(r, ttl, s); },
        [ttl](auto& w, const auto& s) { WriteIdListSettings(w, ttl, s); });
  }
  RoundTrip<ChangeIPSettings>(bytes, ReadChangeIPSettings, WriteChangeIPSettings);
  RoundTrip<EasyDnsSettings>(bytes, ReadEasyDnsSettings, WriteEasyDnsSettings);
  RoundTrip<ConstanttimeSettings>(bytes, ReadConstanttimeSettings, WriteConstanttimeSettings);
  RoundTrip<DnsParkSettings>(bytes, ReadDnsParkSettings, WriteDnsParkSettings);
  RoundTrip<ZoneEditSettings>(bytes, ReadZoneEditSettings, WriteZoneEditSettings);
  RoundTrip<RegFishSettings>(bytes, ReadRegFishSettings, WriteRegFishSettings);
  RoundTrip<DnsMadeEasySettings>(bytes, ReadDnsMadeEasySettings, WriteDnsMadeEasySettings);
  RoundTrip<GenericSettings>(bytes, ReadGenericSettings, WriteGenericSettings);
  return 0;
}
