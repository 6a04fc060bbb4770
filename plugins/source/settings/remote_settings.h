#pragma once
// The settings record of the web-page address source, shared by its worker and its view:
// exactly 2 bytes, the little-endian i16 row id of the chosen page. Row ids are the positions in
// the page table below, 0 to 6; -1 means that no page is chosen.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::source {

inline constexpr int16_t kRemoteNoPage = -1;

// The URLs of the seven what-is-my-IP pages in row id order; the view lists them in this order.
inline constexpr std::array<std::string_view, 7> kRemotePageUrls = {
    "http://checkip.dyndns.org/",
    "http://www.constanttime.com/dyndns/getIP",
    "http://www.dnsmadeeasy.com/myip.jsp",
    "http://ipdetect.dnspark.com/",
    "http://dynamic.zoneedit.com/checkip.html",
    "http://www.regfish.de/show_myip.php",
    "http://ods.org/cgi-bin/myip",
};

// The row id of a record; nullopt when it is shorter than 2 bytes.
std::optional<int16_t> ReadRemoteSettings(std::span<const uint8_t> record);
std::vector<uint8_t> WriteRemoteSettings(int16_t rowId);

}  // namespace velmora::source
