/*
 * Builds this system's OS version record. uname's kernel release gives the major, minor and build
 * numbers, and the os-release text gives the display name. The record is packed as little-endian
 * fields: a leading size, the four numbers, and text of a fixed length. Unpacking reads at most
 * kOsVersionRecordSize bytes and keeps the fields it managed to read before the record ran short.
 */
#include "platform/osversion/os_version.h"

#include <sys/utsname.h>

#include <algorithm>
#include <sstream>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "platform/persist/le_reader.h"

namespace velmora::osversion {

namespace {

// The number that the text's leading digits spell (0 when none; capped at the u32 maximum).
uint32_t LeadingDigits(const std::string& text) {
  // The value is built in 64 bits so that passing the u32 maximum is seen before it is cut down.
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace


void ParseKernelRelease(const std::string& release, OsVersion& out) {
  // Example "5.15.0-91-generic": major 5, then 15, then 0. The third field's digits end at '-',
  // and all later text is ignored. In "6.1-rc" the minor ends at '-', so build is 0.
  uint32_t* fields[] = {&out.major, &out.minor, &out.build};
  size_t at = 0;
  for (uint32_t* field : fields) {
    *field = at < release.size() ? LeadingDigits(release.substr(at)) : 0;
    const size_t dot = release.find('.', at);
    const size_t end = release.find_first_not_of("0123456789", at);
    // The next field starts only when the digits end exactly at a dot. Otherwise at jumps to the
    // end, and every remaining field becomes 0.
    at = (dot != std::string::npos && dot == end) ? dot + 1 : release.size();
  }
}

namespace {

// The value of one KEY=value line, without its quotes.
std::string Unquote(std::string value) {
  // Quotes are removed only when the same quote character opens and closes the value.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::string OsReleaseName(const std::string& osRelease) {
  std::string pretty;
  std::string name;
  std::string version;
  std::istringstream lines(osRelease);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = Unquote(line.substr(eq + 1));
    if (key == "PRETTY_NAME") pretty = value;
    if (key == "NAME") name = value;
    if (key == "VERSION") version = value;
  }
  if (!pretty.empty()) return pretty;
  // Without PRETTY_NAME the text is NAME, followed by VERSION when present. "Linux" is used when
  // neither is found.
  if (!name.empty()) return version.empty() ? name : name + " " + version;
  return "Linux";
}

std::optional<OsVersion> ReadOsVersion(const std::string& osReleasePath) {
  utsname system{};
  if (::uname(&system) != 0) return std::nullopt;
  OsVersion version;
  ParseKernelRelease(system.release, version);
  // A missing os-release file gives empty text, so the name falls back to "Linux".
  version.text = OsReleaseName(persist::ReadTextFile(osReleasePath).value_or(""));
  return version;
}

std::vector<uint8_t> PackOsVersion(const OsVersion& version) {
  persist::LeWriter w;
  w.WriteU32(kOsVersionRecordSize);
  w.WriteU32(version.major);
  w.WriteU32(version.minor);
  w.WriteU32(version.build);
  w.WriteU32(version.platformId);
  // The text is cut to one byte less than the field, so at least one byte of the field follows it.
  w.WriteFixedText(version.text.substr(0, kOsVersionTextSize - 1), kOsVersionTextSize);
  return w.Take();
}

OsVersion UnpackOsVersion(std::span<const uint8_t> record) {
  OsVersion version;
  // platformId is set to 0 first, so a record too short to reach it leaves 0.
  version.platformId = 0;
  // Bytes past kOsVersionRecordSize are not read. The stored size field is read but not used.
  persist::LeReader r(record.first(std::min<size_t>(record.size(), kOsVersionRecordSize)));
  uint32_t size = 0;
  if (!r.ReadU32(size) || !r.ReadU32(version.major) || !r.ReadU32(version.minor) ||
      !r.ReadU32(version.build) || !r.ReadU32(version.platformId)) {
    return version;
  }
  // Whatever remains of the trimmed record is read as the text.
  r.ReadFixedText(r.Remaining(), version.text);
  return version;
}

}  // namespace velmora::osversion
