#pragma once
// The service machine's operating-system version in the 148-byte record the console shows: u32
// record size (148), major, minor and build number, platform id, then a 128-byte zero-padded
// text. On Linux the numbers are the kernel release's, the platform id is kOsPlatformLinux and
// the text is the distribution's name from os-release.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::osversion {

inline constexpr uint32_t kOsVersionRecordSize = 148;
inline constexpr size_t kOsVersionTextSize = 128;
// Windows uses 0 to 3; this value names Linux.
inline constexpr uint32_t kOsPlatformLinux = 0x4C;

struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = kOsPlatformLinux;
  std::string text;
  bool operator==(const OsVersion&) const = default;
};

// "6.1.0-18-amd64" gives 6, 1 and 0; missing numbers are 0.
void ParseKernelRelease(const std::string& release, OsVersion& out);
// PRETTY_NAME of an os-release text (quotes removed), else NAME and VERSION, else "Linux".
std::string OsReleaseName(const std::string& osRelease);
// The running system's version; nullopt when the kernel cannot be asked.
std::optional<OsVersion> ReadOsVersion(const std::string& osReleasePath = "/etc/os-release");
// The 148-byte record; the text is cut to 127 bytes so that it keeps its terminating zero.
std::vector<uint8_t> PackOsVersion(const OsVersion& version);
// The fields of a received record, read from at most its first 148 bytes; a shorter record
// leaves the missing fields zero (platform id 0) and the text empty.
OsVersion UnpackOsVersion(std::span<const uint8_t> record);

}  // namespace velmora::osversion
