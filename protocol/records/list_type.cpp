/*
 * Maps a list number to its data file name through a table indexed from kFirstListType.
 */
#include "protocol/records/list_type.h"

#include <array>

namespace velmora::records {

std::string_view ListFileName(ListType list) {
  static constexpr std::array<std::string_view, kLastListType> kNames = {
      "icmp.mon", "http.mon",  "ftp.mon",  "pop3.mon", "imap.mon",
      "smtp.mon", "ipdet.dat", "ddns.dat", "notif.dat"};
  const auto number = static_cast<uint32_t>(list);
  // Numbers outside 1 to 9 are rejected before indexing, so a cast value cannot read past the
  // table; list 7, for example, gives index 6, "ipdet.dat".
  if (number < kFirstListType || number > kLastListType) return {};
  return kNames[number - kFirstListType];
}

}  // namespace velmora::records
